#include "host/terminal_picture.h"

#include <gtest/gtest.h>

#include <string>

#include "host/half_block_reader.h"
#include "host/picture_frames.h"
#include "host/terminal_picture_scale.h"

namespace host {
namespace {

// --- fitting and scaling -------------------------------------------------

TEST(FitPictureTest, KeepsTheAspectAndCentres) {
  struct Case {
    double aspect;
    int areaWidth, areaHeight;
    double unitAspect;
    PictureBox want;
  } cases[] = {
      {4.0 / 3.0, 80, 48, 1.0, {8, 0, 64, 48}},    // 80x24 cells, picture narrower
      {4.0 / 3.0, 80, 100, 1.0, {0, 20, 80, 60}},  // taller area
      {4.0 / 3.0, 800, 480, 1.0, {80, 0, 640, 480}},
      {2.0, 8, 4, 1.0, {0, 0, 8, 4}},        // exact fit
      {2.0, 8, 8, 2.0, {0, 0, 8, 8}},        // wide units
      {4.0 / 3.0, 1, 1, 1.0, {0, 0, 1, 1}},  // never empty
      {0.0, 80, 48, 1.0, {8, 0, 64, 48}},    // no aspect: a 4:3 monitor
  };
  for (const Case& c : cases) {
    const PictureBox got = FitPicture(c.aspect, c.areaWidth, c.areaHeight, c.unitAspect);
    EXPECT_EQ(got.x, c.want.x) << c.areaWidth << "x" << c.areaHeight;
    EXPECT_EQ(got.y, c.want.y) << c.areaWidth << "x" << c.areaHeight;
    EXPECT_EQ(got.width, c.want.width) << c.areaWidth << "x" << c.areaHeight;
    EXPECT_EQ(got.height, c.want.height) << c.areaWidth << "x" << c.areaHeight;
  }
}

TEST(ScaleAreaAverageTest, WeighsEachSourcePixelByTheAreaItCovers) {
  // 3 pixels into 2: the middle one is shared half and half.
  const machine::Frame row = MakeFrame(3, 1, 3.0, {0x000000, 0x909090, 0xF0F0F0});
  EXPECT_EQ(ScaleAreaAverage(row, 2, 1).pixels, (std::vector<uint32_t>{0x303030, 0xD0D0D0}));
  // Channels stay apart, and 2x2 into 1 is the plain mean (rounded).
  const machine::Frame square = MakeFrame(2, 2, 1.0, {0xFF0000, 0x00FF00, 0x0000FF, 0x010203});
  EXPECT_EQ(ScaleAreaAverage(square, 1, 1).pixels, (std::vector<uint32_t>{0x404041}));
  // Upscaling by a whole factor repeats pixels exactly.
  const machine::Frame two = MakeFrame(2, 1, 2.0, {0x123456, 0xABCDEF});
  EXPECT_EQ(ScaleAreaAverage(two, 4, 2).pixels,
            (std::vector<uint32_t>{0x123456, 0x123456, 0xABCDEF, 0xABCDEF, 0x123456, 0x123456,
                                   0xABCDEF, 0xABCDEF}));
  // A one-pixel line in a 4:1 reduction dims to a quarter, not vanishes.
  const machine::Frame line = MakeFrame(1, 4, 1.0, {0, 0xFFFFFF, 0, 0});
  EXPECT_EQ(ScaleAreaAverage(line, 1, 1).pixels, (std::vector<uint32_t>{0x404040}));
}

TEST(ScaleNearestTest, TakesThePixelUnderEachCentreAndNoOtherColour) {
  const machine::Frame row = MakeFrame(4, 1, 4.0, {1, 2, 3, 4});
  EXPECT_EQ(ScaleNearest(row, 2, 1).pixels, (std::vector<uint32_t>{2, 4}));
  EXPECT_EQ(ScaleNearest(row, 8, 1).pixels, (std::vector<uint32_t>{1, 1, 2, 2, 3, 3, 4, 4}));
  const machine::Frame column = MakeFrame(1, 3, 1.0, {5, 6, 7});
  EXPECT_EQ(ScaleNearest(column, 1, 2).pixels, (std::vector<uint32_t>{5, 7}));
}

TEST(ComposeAreaTest, PutsTheScaledPictureInItsBoxWithBlackAround) {
  const machine::Frame frame = MakeFrame(2, 1, 2.0, {0x111111, 0x222222});
  const machine::Frame area = ComposeArea(frame, 4, 4, ScaleNearest);
  EXPECT_EQ(area.pixels, (std::vector<uint32_t>{0, 0, 0, 0,                              //
                                                0x111111, 0x111111, 0x222222, 0x222222,  //
                                                0x111111, 0x111111, 0x222222, 0x222222,  //
                                                0, 0, 0, 0}));
}

TEST(ScaleTest, AFrameWithoutAllItsPixelsScalesToBlack) {
  const machine::Frame broken = MakeFrame(4, 4, 1.0, {0xFFFFFF});
  for (const auto& scaled : {ScaleAreaAverage(broken, 2, 2), ScaleNearest(broken, 2, 2)}) {
    EXPECT_EQ(scaled.pixels, std::vector<uint32_t>(4, 0));
  }
}

// --- choosing the protocol -------------------------------------------------

TEST(ChoosePictureProtocolTest, FromTheTerminalsNamesAndAttributes) {
  struct Case {
    const char* term;
    const char* program;
    const char* reply;
    PictureProtocol want;
  } cases[] = {
      {"xterm-kitty", "", "", PictureProtocol::kKitty},
      {"xterm-256color", "WezTerm", "\x1b[?65;4;6;18;22c", PictureProtocol::kKitty},
      {"xterm-ghostty", "", "", PictureProtocol::kKitty},
      {"xterm-256color", "ghostty", "", PictureProtocol::kKitty},
      {"xterm", "", "\x1b[?63;1;2;4;6;9;15;16;22;28c", PictureProtocol::kSixel},  // -ti vt340
      {"foot", "", "\x1b[?62;4;22c", PictureProtocol::kSixel},
      {"xterm", "", "\x1b[?1;2c", PictureProtocol::kHalfBlocks},
      {"xterm", "", "\x1b[?64;1;2;6;9;15;18;21;22c", PictureProtocol::kHalfBlocks},
      // A VT132's class is 4; that is no sixel attribute.
      {"vt132", "", "\x1b[?4;6c", PictureProtocol::kHalfBlocks},
      {"xterm", "", "\x1b[?62;14;22c", PictureProtocol::kHalfBlocks},
      {"xterm", "", "\x1b[?62;4", PictureProtocol::kHalfBlocks},  // cut short
      {"xterm", "", "garbage", PictureProtocol::kHalfBlocks},
      {"", "", "", PictureProtocol::kHalfBlocks},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChoosePictureProtocol(c.term, c.program, c.reply), c.want)
        << c.term << " / " << c.program;
  }
}

TEST(ParseCellSizeReplyTest, TakesTheCellOrDividesTheTextArea) {
  CellGeometry g;
  ASSERT_TRUE(ParseCellSizeReply("\x1b[6;20;10t", g));
  EXPECT_EQ(g.cellWidth, 10);
  EXPECT_EQ(g.cellHeight, 20);
  g = CellGeometry{100, 30, 0, 0};
  ASSERT_TRUE(ParseCellSizeReply("\x1b[4;480;900t", g));
  EXPECT_EQ(g.cellWidth, 9);
  EXPECT_EQ(g.cellHeight, 16);
  for (const char* bad : {"\x1b[6;0;10t", "\x1b[8;24;80t", "\x1b[6;20t", "\x1b[6;20;x0t", ""}) {
    CellGeometry unchanged;
    EXPECT_FALSE(ParseCellSizeReply(bad, unchanged)) << bad + 1;
    EXPECT_EQ(unchanged.cellWidth, 0);
    EXPECT_EQ(unchanged.cellHeight, 0);
  }
}

// --- half-blocks -------------------------------------------------------------

// A 4x2 frame of eight colours, shown at whole multiples so that every
// half-cell's colour is known exactly.
TEST(HalfBlocksTest, ShowsEachPixelInItsHalfCellsWithBlackAround) {
  const machine::Frame frame = MakeFrame(
      4, 2, 2.0, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x102030, 0x405060, 0x708090, 0xFFFF00});
  struct Case {
    CellGeometry geometry;
    PictureBox box;  // in half-cells
  } cases[] = {
      {{8, 2, 0, 0}, {0, 0, 8, 4}},    // exact fit
      {{12, 2, 0, 0}, {2, 0, 8, 4}},   // black columns either side
      {{8, 4, 0, 0}, {0, 2, 8, 4}},    // black rows above and below
      {{8, 3, 0, 0}, {0, 0, 8, 4}},    // the top of a cell: the black row below
      {{8, 4, 10, 10}, {0, 0, 8, 8}},  // square cells: half-cells twice as wide
      {{16, 2, 8, 16}, {4, 0, 8, 4}},  // 8x16 cells: as unknown ones
  };
  for (const Case& c : cases) {
    const CellGeometry& g = c.geometry;
    SCOPED_TRACE(std::to_string(g.columns) + "x" + std::to_string(g.rows));
    const std::string bytes = EncodePicture(frame, PictureProtocol::kHalfBlocks, g);
    const machine::Frame screen = ReadHalfBlocks(bytes, g.columns, g.rows);
    for (int y = 0; y < screen.height; ++y) {
      for (int x = 0; x < screen.width; ++x) {
        uint32_t want = 0x000000;
        const int px = x - c.box.x, py = y - c.box.y;
        if (px >= 0 && px < c.box.width && py >= 0 && py < c.box.height) {
          want = frame.pixels[size_t(py * 2 / c.box.height) * 4 + px * 4 / c.box.width];
        }
        ASSERT_EQ(screen.pixels[size_t(y) * screen.width + x], want) << "at " << x << "," << y;
      }
    }
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "\x1b[0m") << "leaves the colours set";
  }
}

TEST(HalfBlocksTest, ShowsADownscaledFrameAsTheAreaAverageScalerDoes) {
  const machine::Frame frame = Pattern(320, 200, 4.0 / 3.0);
  const CellGeometry g{80, 24, 0, 0};
  const machine::Frame screen =
      ReadHalfBlocks(EncodePicture(frame, PictureProtocol::kHalfBlocks, g), 80, 24);
  const PictureBox box = FitPicture(4.0 / 3.0, 80, 48, 1.0);
  const machine::Frame scaled = ScaleAreaAverage(frame, box.width, box.height);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 80; ++x) {
      const bool inside = x >= box.x && x < box.x + box.width;
      const uint32_t want = inside ? scaled.pixels[size_t(y) * box.width + x - box.x] : 0;
      ASSERT_EQ(screen.pixels[size_t(y) * 80 + x], want) << "at " << x << "," << y;
    }
  }
}

TEST(HalfBlocksTest, SendsAColourOnlyWhenItChanges) {
  // One colour over the whole screen: one SGR for it, one to reset, and
  // spaces without colour codes.
  const std::string uniform = EncodePicture(MakeFrame(2, 1, 80.0 / 48, {0x336699, 0x336699}),
                                            PictureProtocol::kHalfBlocks, {80, 24, 0, 0});
  EXPECT_EQ(Count(uniform, "m"), 2u);
  EXPECT_EQ(Count(uniform, " "), 80u * 24u);
  // Alternating rows: every cell has the same two halves, so the colours
  // are set once.
  std::vector<uint32_t> rows;
  for (int y = 0; y < 20; ++y) rows.push_back(y % 2 ? 0x0000FF : 0xFF0000);
  const std::string stripes =
      EncodePicture(MakeFrame(1, 20, 0.5, rows), PictureProtocol::kHalfBlocks, {10, 10, 0, 0});
  EXPECT_EQ(Count(stripes, "38;2;"), 1u);
  EXPECT_EQ(Count(stripes, "48;2;"), 1u);
  // Colours that swap from cell to cell use the lower half block instead of
  // two new colours.
  const std::string checks =
      EncodePicture(MakeFrame(2, 2, 1.0, {0xFF0000, 0x0000FF, 0x0000FF, 0xFF0000}),
                    PictureProtocol::kHalfBlocks, {2, 1, 0, 0});
  EXPECT_EQ(Count(checks, "38;2;"), 1u);
  EXPECT_EQ(Count(checks, "\xE2\x96\x84"), 1u);
}

TEST(HalfBlocksTest, SurvivesDegenerateInput) {
  const machine::Frame empty;
  const machine::Frame broken = MakeFrame(100, 100, 1.0, {0x123456});
  for (const machine::Frame* f : {&empty, &broken}) {
    for (CellGeometry g :
         {CellGeometry{0, 0, 0, 0}, CellGeometry{1, 1, 0, 0}, CellGeometry{-5, 3, -1, 7}}) {
      const std::string bytes = EncodePicture(*f, PictureProtocol::kHalfBlocks, g);
      const machine::Frame screen =
          ReadHalfBlocks(bytes, std::max(g.columns, 1), std::max(g.rows, 1));
      for (uint32_t p : screen.pixels) EXPECT_EQ(p, 0u);
    }
  }
}

// A frame that fills 80 x 24 cells exactly: one pixel per half-cell.
machine::Frame ScreenFrame() { return Pattern(80, 48, 80.0 / 48); }

TEST(HalfBlockPainterTest, SendsTheWholePictureFirstAndNothingWhenNothingChanged) {
  const CellGeometry g{80, 24, 0, 0};
  HalfBlockPainter painter;
  EXPECT_EQ(painter.Paint(ScreenFrame(), g),
            EncodePicture(ScreenFrame(), PictureProtocol::kHalfBlocks, g));
  EXPECT_EQ(painter.Paint(ScreenFrame(), g), "");
  // Another geometry, or a screen that was drawn over, takes it all again.
  const CellGeometry wider{100, 24, 0, 0};
  EXPECT_EQ(painter.Paint(ScreenFrame(), wider),
            EncodePicture(ScreenFrame(), PictureProtocol::kHalfBlocks, wider));
  painter.Forget();
  EXPECT_EQ(painter.Paint(ScreenFrame(), wider),
            EncodePicture(ScreenFrame(), PictureProtocol::kHalfBlocks, wider));
}

TEST(HalfBlockPainterTest, SendsOnlyTheCellsThatChanged) {
  struct Case {
    std::vector<std::pair<int, int>> changed;  // pixels, one per half-cell
    size_t moves;                              // cursor positionings expected
  } cases[] = {
      {{{10, 5}}, 1},
      {{{10, 4}, {10, 5}}, 1},           // both halves of one cell
      {{{10, 5}, {13, 5}}, 1},           // a short gap is written again
      {{{10, 5}, {30, 5}}, 2},           // a long one is jumped
      {{{0, 0}, {79, 47}}, 2},           // the corners
      {{{5, 10}, {5, 12}, {5, 14}}, 3},  // one per row
  };
  const CellGeometry g{80, 24, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.changed));
    HalfBlockPainter painter;
    const std::string first = painter.Paint(ScreenFrame(), g);
    machine::Frame next = ScreenFrame();
    for (auto [x, y] : c.changed) next.pixels[size_t(y) * 80 + x] ^= 0x808080;
    const std::string update = painter.Paint(next, g);
    EXPECT_EQ(Count(update, "H"), c.moves);
    EXPECT_LT(update.size(), 100u * c.changed.size());
    // The update on top of the first picture shows the new frame.
    EXPECT_EQ(ReadHalfBlocks(first + update, 80, 24).pixels,
              ReadHalfBlocks(EncodePicture(next, PictureProtocol::kHalfBlocks, g), 80, 24).pixels);
  }
}

}  // namespace
}  // namespace host
