#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/picture_frames.h"
#include "host/png.h"
#include "host/sixel_reader.h"
#include "host/terminal_picture.h"
#include "host/terminal_picture_palette.h"
#include "host/terminal_picture_scale.h"

namespace host {
namespace {

// A colour as the terminal sees it after its trip through percent.
uint32_t ThroughPercent(uint32_t rgb) {
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const uint32_t percent = ((((rgb >> shift) & 0xFF) * 100) + 127) / 255;
    out |= ((percent * 255 + 50) / 100) << shift;
  }
  return out;
}

// The screen a frame with no more than 256 colours should give: the frame
// scaled to the nearest pixel inside a black border.
machine::Frame ExpectedExact(const machine::Frame& frame, int width, int height) {
  const PictureBox box = FitPicture(frame.displayAspect, width, height, 1.0);
  const machine::Frame scaled = ScaleNearest(frame, box.width, box.height);
  machine::Frame screen = MakeFrame(width, height, frame.displayAspect,
                                    std::vector<uint32_t>(size_t(width) * height, 0));
  for (int y = 0; y < box.height; ++y)
    for (int x = 0; x < box.width; ++x)
      screen.pixels[size_t(box.y + y) * width + box.x + x] =
          ThroughPercent(scaled.pixels[size_t(y) * box.width + x]);
  return screen;
}

void ExpectSamePixels(const machine::Frame& got, const machine::Frame& want) {
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      ASSERT_EQ(got.pixels[size_t(y) * want.width + x], want.pixels[size_t(y) * want.width + x])
          << "at " << x << "," << y;
}

TEST(SixelTest, ShowsAFewColoursExactlyInTheirPlaces) {
  const machine::Frame frame = MakeFrame(
      4, 2, 2.0, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x102030, 0x405060, 0x708090, 0xFFFF00});
  struct Case {
    CellGeometry geometry;
    int width, height;  // of the whole picture in pixels, above the last row
  } cases[] = {
      {{8, 3, 10, 20}, 80, 40},    // exact fit, bands of 6 that do not divide 40
      {{12, 3, 10, 20}, 120, 40},  // black border left and right
      {{8, 5, 10, 20}, 80, 80},    // above and below
      {{8, 3, 0, 0}, 80, 40},      // unknown cells: 10x20 guessed
      {{3, 2, 7, 13}, 21, 13},     // odd sizes: a partial last band
      {{3, 1, 7, 13}, 21, 13},     // a single row is used as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::string bytes = EncodePicture(frame, PictureProtocol::kSixel, c.geometry);
    const std::string lastRow =
        "\x1b[" + std::to_string(c.geometry.rows) + ";1H\x1b[48;2;0;0;0m\x1b[2K";
    EXPECT_EQ(bytes.rfind(lastRow, 0) == 0, c.geometry.rows > 1) << "the last row erased in black";
    EXPECT_NE(bytes.find("\x1b[1;1H\x1bP"), std::string::npos) << "drawn from home";
    const SixelPicture picture = ReadSixel(bytes);
    ExpectSamePixels(picture.frame, ExpectedExact(frame, c.width, c.height));
    EXPECT_EQ(picture.bandsWithUnusedColour, 0);
  }
}

TEST(SixelTest, KeepsTheFramesOwnPaletteForAVgaScreen) {
  const machine::Frame frame = SixteenColours(320, 200, 4.0 / 3.0);
  const std::string bytes = EncodePicture(frame, PictureProtocol::kSixel, {80, 25, 10, 20});
  const SixelPicture picture = ReadSixel(bytes);
  EXPECT_EQ(picture.registersDefined, 16);  // black among them: no extra one for the border
  ExpectSamePixels(picture.frame, ExpectedExact(frame, 800, 480));
  EXPECT_EQ(picture.bandsWithUnusedColour, 0);
}

TEST(SixelTest, CodesRunsOfEqualSixels) {
  // 80 bands of one colour each: a handful of bytes per band.
  const std::string bytes = EncodePicture(MakeFrame(1, 1, 800.0 / 480, {0x336699}),
                                          PictureProtocol::kSixel, {80, 25, 10, 20});
  EXPECT_LT(bytes.size(), 1500u);
  EXPECT_EQ(Count(bytes, "!800~"), 80u);
}

TEST(SixelTest, AddsBlackForTheBorderOrUsesTheDarkestColourWhenFull) {
  // 256 grey-free colours, none of them black.
  std::vector<uint32_t> pixels;
  for (uint32_t i = 0; i < 256; ++i) pixels.push_back(0x400000 | (i << 8) | 0x40);
  const machine::Frame full = MakeFrame(256, 1, 16.0, pixels);
  const SixelPicture fullPicture =
      ReadSixel(EncodePicture(full, PictureProtocol::kSixel, {80, 24, 10, 20}));
  EXPECT_EQ(fullPicture.registersDefined, 256);
  EXPECT_EQ(fullPicture.frame.pixels[0], ThroughPercent(0x400040));

  pixels.pop_back();
  const machine::Frame room = MakeFrame(255, 1, 16.0, pixels);
  const SixelPicture roomPicture =
      ReadSixel(EncodePicture(room, PictureProtocol::kSixel, {80, 24, 10, 20}));
  EXPECT_EQ(roomPicture.registersDefined, 256);
  EXPECT_EQ(roomPicture.frame.pixels[0], 0u);
}

// Block means of a dithered picture against the area-averaged frame: the
// dither may move single pixels, not the colour of a region. 256 colours
// cannot cover the three smooth ramps of the first frame closely (its
// extremes lie outside the palette's means), still less the colours of the
// second, scattered over the cube by random blue; both keep their regions'
// colours on the whole, which a wrong palette or a shifted row would not.
TEST(SixelTest, DithersATrueColourFrameOntoAPaletteOfItsOwn) {
  struct Case {
    const char* name;
    machine::Frame frame;
    std::vector<int> shifts;  // the channels compared
    int worst, mean;          // block mean error allowed, per channel
  } cases[] = {
      {"smooth", SmoothColours(640, 480, 4.0 / 3.0), {16, 8, 0}, 40, 3},
      // Blue changes too fast to average in a block.
      {"scattered", Pattern(640, 480, 4.0 / 3.0), {16, 8}, 40, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SixelPicture picture =
        ReadSixel(EncodePicture(c.frame, PictureProtocol::kSixel, {80, 25, 10, 20}));
    EXPECT_LE(picture.registersDefined, 256);
    EXPECT_EQ(picture.bandsWithUnusedColour, 0);
    const PictureBox box = FitPicture(4.0 / 3.0, 800, 480, 1.0);
    const machine::Frame scaled = ScaleAreaAverage(c.frame, box.width, box.height);
    ASSERT_EQ(picture.frame.width, 800);
    ASSERT_EQ(picture.frame.height, 480);
    int worst = 0, total = 0, blocks = 0;
    for (int by = 0; by < box.height; by += 8) {
      for (int bx = 0; bx < box.width; bx += 8) {
        for (int shift : c.shifts) {
          int got = 0, want = 0;
          for (int y = by; y < by + 8; ++y) {
            for (int x = bx; x < bx + 8; ++x) {
              got += (picture.frame.pixels[size_t(y) * 800 + box.x + x] >> shift) & 0xFF;
              want += (scaled.pixels[size_t(y) * box.width + x] >> shift) & 0xFF;
            }
          }
          worst = std::max(worst, std::abs(got - want) / 64);
          total += std::abs(got - want) / 64;
          ++blocks;
        }
      }
    }
    EXPECT_LE(worst, c.worst);
    EXPECT_LE(total / blocks, c.mean);
    for (int y : {0, 479})
      for (int x : {0, box.x - 1, box.x + box.width, 799})
        EXPECT_EQ(picture.frame.pixels[size_t(y) * 800 + x], 0u) << "border at " << x << "," << y;
  }
}

TEST(SixelTest, SurvivesDegenerateInput) {
  const machine::Frame empty;
  const machine::Frame broken = MakeFrame(100, 100, 1.0, {0x123456});
  for (const machine::Frame* f : {&empty, &broken}) {
    const SixelPicture picture =
        ReadSixel(EncodePicture(*f, PictureProtocol::kSixel, {2, 2, 4, 6}));
    ASSERT_EQ(picture.frame.pixels.size(), 8u * 6);
    for (uint32_t p : picture.frame.pixels) EXPECT_EQ(p, 0u);
  }
  const SixelPicture huge = ReadSixel(
      EncodePicture(SixteenColours(8, 8, 1.0), PictureProtocol::kSixel, {100000, 1, 1000, 1}));
  EXPECT_EQ(huge.frame.width, 8192);
}

// libsixel, a decoder that shares nothing with ours, reads the same
// picture.
TEST(SixelTest, LibsixelDecodesItAsWeDo) {
  constexpr const char* kSixel2Png = "/usr/bin/sixel2png";
  ASSERT_EQ(::access(kSixel2Png, X_OK), 0) << "sixel2png missing: install libsixel-bin";
  const auto dir =
      std::filesystem::temp_directory_path() / ("quoll_sixel_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const machine::Frame& frame :
       {SixteenColours(320, 200, 4.0 / 3.0), Pattern(200, 150, 4.0 / 3.0)}) {
    const std::string bytes = EncodePicture(frame, PictureProtocol::kSixel, {40, 12, 10, 20});
    const SixelPicture ours = ReadSixel(bytes);
    {
      std::ofstream out(dir / "in.six", std::ios::binary);
      out << bytes.substr(ours.position);
    }
    const std::string command = std::string(kSixel2Png) + " -i " + (dir / "in.six").string() +
                                " -o " + (dir / "out.png").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    machine::Frame theirs;
    ASSERT_TRUE(ReadPng((dir / "out.png").string(), theirs));
    ExpectSamePixels(theirs, ours.frame);
  }
  std::filesystem::remove_all(dir);
}

TEST(AdaptivePaletteTest, KeepsAFewDistantColoursExactly) {
  const std::vector<uint32_t> colours = {0x000000, 0xFF0000, 0x00FF80, 0x2040C0, 0xFFFFFF};
  std::vector<uint32_t> pixels;
  for (int i = 0; i < 500; ++i) pixels.push_back(colours[(i * 7 + i / 13) % colours.size()]);
  const AdaptivePalette palette(MakeFrame(500, 1, 500.0, pixels), 256);
  ASSERT_EQ(palette.Colours().size(), colours.size());
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(palette.Colours()[palette.Index(pixels[i], i, i / 3)], pixels[i]) << i;
  }
}

TEST(AdaptivePaletteTest, SpreadsItsColoursOverAGradient) {
  // 4096 colours of a smooth ramp through all three channels into 256: every
  // pixel within a few steps of its register.
  std::vector<uint32_t> pixels;
  for (uint32_t i = 0; i < 4096; ++i)
    pixels.push_back(((i >> 4) << 16) | ((i & 0xFF0) >> 4 << 8) | (i & 0xFF));
  const machine::Frame ramp = MakeFrame(64, 64, 1.0, pixels);
  const AdaptivePalette palette(ramp, 256);
  EXPECT_EQ(palette.Colours().size(), 256u);
  int worst = 0;
  for (int i = 0; i < 4096; ++i) {
    const uint32_t got = palette.Colours()[palette.Index(pixels[i], i % 64, i / 64)];
    for (int shift : {16, 8, 0})
      worst =
          std::max(worst, std::abs(int((got >> shift) & 0xFF) - int((pixels[i] >> shift) & 0xFF)));
  }
  EXPECT_LE(worst, 40);
  // A frame of fewer colours than asked for gives no more than it has.
  EXPECT_EQ(AdaptivePalette(MakeFrame(2, 1, 2.0, {1, 0xFFFFFF}), 256).Colours().size(), 2u);
}

}  // namespace
}  // namespace host
