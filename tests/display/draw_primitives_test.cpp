// The drawing primitives on emulated adapters, checked in the picture the
// monitor shows (and in the registers where the fast 16-colour writes
// leave them).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "display/draw_area.h"
#include "display/draw_pixel.h"
#include "display/draw_shape.h"
#include "display/draw_state.h"
#include "display/graphics_fixture.h"
#include "display/palette.h"
#include "display/pixel_reference.h"
#include "display/render_image.h"
#include "store/channels.h"
#include "store/image_desc.h"

namespace {

using testing_support::GraphicsMachine;
using testing_support::ThroughDac;

// The frame is stored row by row and the mask leaves 0xRRGGBB. Nothing is range checked, so
// callers must keep x and y inside the frame.
uint32_t At(const machine::Frame& f, int x, int y) {
  return f.pixels[static_cast<size_t>(y) * f.width + x] & 0xFFFFFF;
}

// Loads 16 distinct colours into DAC entries 0-15 (0 black, 1 white).
void LoadTestColours() {
  std::vector<display::RgbColour> colours(16);
  for (int i = 0; i < 16; ++i) {
    // Blue wraps at 256: entry 7 gets 280 - 256 = 24. Red rises by 16 per entry, which alone keeps
    // the entries distinct.
    colours[i] = {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 12),
                  static_cast<uint8_t>(i * 40 % 256)};
  }
  colours[0] = {0, 0, 0};
  colours[1] = {255, 255, 255};
  display::SetDacRange(colours.data(), 0, 16);
}
// Repeats the formula of LoadTestColours, so the two must change together. Entries 0 and 1 are
// returned directly because they were overwritten with pure black and white.
uint32_t TestColour(int i) {
  if (i == 0) return 0;
  if (i == 1) return 0xFFFFFF;
  return ThroughDac(i * 16, 255 - i * 12, i * 40 % 256);
}

TEST(Viewport, OrdersAndClampsItsCorners) {
  GraphicsMachine pc(0);
  ASSERT_TRUE(pc.Enter(640, 480, 4, 4));
  // The x values arrive swapped and too large: 700 and 5 become 5 and 700, then 700 is cut to 639.
  // The y values are in order, and 500 is cut to 479.
  display::SetViewPort(700, 10, 5, 500, true);
  const display::Viewport v = display::GetViewSettings();
  EXPECT_EQ(v.x1, 5);
  EXPECT_EQ(v.y1, 10);
  EXPECT_EQ(v.x2, 639);
  EXPECT_EQ(v.y2, 479);
  EXPECT_TRUE(v.clip);
}

TEST(Spans, MaskTheirEdgeBytesOnPlanarScreens) {
  for (int depth : {1, 4}) {
    GraphicsMachine pc(0);
    ASSERT_TRUE(pc.Enter(640, 480, depth, depth));
    LoadTestColours();
    // The neighbours at 2 and 13 share bytes with the span. On four planes 0Bh (1011) and 06h
    // (0110) each have bits the other lacks, so a wrong mask shows in either direction. One plane
    // has a single visible colour, so there the clearing pass below is what proves the mask.
    const int on = depth == 1 ? 1 : 0x0B, other = depth == 1 ? 1 : 0x06;
    display::PutPixel(2, 0, static_cast<uint16_t>(other));
    display::PutPixel(13, 0, static_cast<uint16_t>(other));
    display::SetColourIndex(static_cast<uint16_t>(on));
    display::HLine(3, 12, 0);  // bytes 0 and 1: masks 1Fh and F8h
    machine::Frame f = pc.Snap();
    for (int x = 0; x < 20; ++x) {
      const uint32_t expected = x == 2 || x == 13   ? TestColour(other)
                                : x >= 3 && x <= 12 ? TestColour(on)
                                                    : 0;
      EXPECT_EQ(At(f, x, 0), expected) << "depth " << depth << " x " << x;
    }
    display::SetColourIndex(0);
    display::HLine(12, 3, 0);  // ends in any order; clears only 3..12
    f = pc.Snap();
    for (int x = 0; x < 20; ++x) {
      EXPECT_EQ(At(f, x, 0), x == 2 || x == 13 ? TestColour(other) : 0) << depth << " " << x;
    }
  }
}

TEST(Pixels, A24BitPixelStraddlingABankIsWrittenInBothBanks) {
  GraphicsMachine pc(9);
  ASSERT_TRUE(pc.Enter(1024, 768, 24, 24));
  const int bpl = display::CurrentMode.bytesPerLine;
  int x = -1, y = 0;
  for (; y < 768; ++y) {
    // Looks for a pixel whose first byte is the last byte of bank 0, offset FFFFh, leaving its
    // other two bytes for bank 1. With 3072 bytes a line, row 21 leaves 65535 - 64512 = 1023,
    // which is pixel 341.
    const int rest = 0xFFFF - y * bpl;
    if (rest >= 0 && rest % 3 == 0 && rest / 3 < 1024) {
      x = rest / 3;
      break;
    }
  }
  // x is still -1 if the line length allows no such pixel, and the test then stops instead of
  // checking an ordinary one.
  ASSERT_GE(x, 0);
  display::PutPixelRgb(x, y, {10, 200, 30});
  const machine::Frame f = pc.Snap();
  EXPECT_EQ(At(f, x, y), 0x0AC81Eu);
  // The left neighbour ends at offset FFFEh and the right one starts two bytes into bank 1, so a
  // byte sent to the wrong bank or offset next to the pixel would colour one of them.
  EXPECT_EQ(At(f, x - 1, y), 0u);
  EXPECT_EQ(At(f, x + 1, y), 0u);
  const display::RgbColour back = display::GetPixelRgb(x, y);
  EXPECT_EQ(back.r, 10);
  EXPECT_EQ(back.g, 200);
  EXPECT_EQ(back.b, 30);
}

TEST(Pixels, ReadBackFromDeepScreensByTheirFieldLayout) {
  struct Case {
    int adapter, width, height, depth;
  };
  for (Case c : {Case{12, 800, 600, 15}, Case{9, 1024, 768, 16}}) {
    GraphicsMachine pc(c.adapter);
    ASSERT_TRUE(pc.Enter(c.width, c.height, c.depth, 24));
    display::PutPixelRgb(301, 402, {200, 100, 50});
    const display::RgbColour back = display::GetPixelRgb(301, 402);
    // The reference takes the position as well as the colour because dithering makes the stored
    // word depend on both. The expected word must therefore be computed for the same point that
    // was written.
    const int w = c.depth == 15 ? reference::Word15(200, 100, 50, 301, 402)
                                : reference::Word16(200, 100, 50, 301, 402);
    if (c.depth == 15) {
      // Five-bit fields come back in the top bits of a byte with the low three bits zero. In a
      // 15-bit word red is bits 14-10, so shifting right by 7 puts it at bits 7-3.
      EXPECT_EQ(back.r, (w >> 7) & 0xF8);
      EXPECT_EQ(back.g, (w >> 2) & 0xF8);
    } else {
      EXPECT_EQ(back.r, (w >> 8) & 0xF8);
      // Green has six bits here, bits 10-5. The mask drops the lowest of them, so green is
      // expected with five bits like red and blue.
      EXPECT_EQ(back.g, (w >> 3) & 0xF8);
    }
    EXPECT_EQ(back.b, (w << 3) & 0xFF);
    // An index read from a deep screen is the cube index of the colour.
    EXPECT_EQ(display::GetPixel(301, 402), reference::Cube(back.r, back.g, back.b, 301, 402));
    // Outside the viewport nothing is written.
    display::SetViewPort(0, 0, 99, 99, true);
    // The point lies outside the 100 by 100 viewport, so this black pixel must be dropped. The
    // full viewport is set again before reading, which keeps the check independent of how a read
    // treats clipped points.
    display::PutPixelRgb(301, 402, {0, 0, 0});
    display::SetViewPort(0, 0, c.width - 1, c.height - 1, true);
    EXPECT_EQ(display::GetPixelRgb(301, 402).r, back.r);
  }
}

// Pixels of a colour in a frame.
std::vector<std::pair<int, int>> PixelsOf(const machine::Frame& f, uint32_t colour) {
  std::vector<std::pair<int, int>> points;
  // Points are collected row by row from the top and left to right within a row. For a filled
  // rectangle the first entry is therefore the top left corner and the last the bottom right one,
  // which the bar test relies on.
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      if (At(f, x, y) == colour) points.emplace_back(x, y);
    }
  }
  return points;
}

TEST(Lines, ASlantedLinePlotsOnePointPerStepBetweenItsEnds) {
  GraphicsMachine pc(0);
  ASSERT_TRUE(pc.Enter(320, 200, 8, 8));
  LoadTestColours();
  display::SetColourIndex(7);
  display::Line(0, 0, 10, 3);
  const auto points = PixelsOf(pc.Snap(), TestColour(7));
  // x is the longer axis, so the line has one point for each column from 0 to 10, 11 in all, and
  // the sorted columns must be exactly that sequence without gaps or repeats.
  ASSERT_EQ(points.size(), 11u);
  std::vector<int> columns;
  for (auto [x, y] : points) columns.push_back(x);
  std::sort(columns.begin(), columns.end());
  for (int x = 0; x <= 10; ++x) EXPECT_EQ(columns[x], x);
  EXPECT_NE(std::find(points.begin(), points.end(), std::pair{0, 0}), points.end());
  EXPECT_NE(std::find(points.begin(), points.end(), std::pair{10, 3}), points.end());

  // Steep lines step y every time; LineTo moves the position, Line does not.
  display::ClearViewPort();
  display::MoveTo(50, 10);
  display::LineTo(53, 30);
  EXPECT_EQ(display::Drawing.x, 53);
  EXPECT_EQ(display::Drawing.y, 30);
  display::Line(0, 0, 0, 5);
  EXPECT_EQ(display::Drawing.x, 53);
  // The steep line covers rows 10 to 30, 21 points, and the vertical one rows 0 to 5, 6 points.
  // They do not overlap, so the counts add up.
  EXPECT_EQ(PixelsOf(pc.Snap(), TestColour(7)).size(), 21u + 6u);
}

TEST(Lines, AreClippedToTheViewport) {
  GraphicsMachine pc(0);
  ASSERT_TRUE(pc.Enter(320, 200, 8, 8));
  LoadTestColours();
  display::SetColourIndex(9);
  display::SetViewPort(100, 50, 200, 150, true);
  // This line and the next each miss the viewport on one axis while lying within its range on the
  // other, so a clip test that forgets an axis would draw something.
  display::Line(10, 60, 90, 140);   // left of the viewport: nothing
  display::Line(120, 10, 180, 40);  // above it: nothing
  EXPECT_TRUE(PixelsOf(pc.Snap(), TestColour(9)).empty());
  display::Line(0, 0, 319, 199);    // through it
  display::Line(150, 0, 150, 199);  // vertical, through it
  display::Line(0, 100, 319, 100);  // horizontal, through it
  const auto points = PixelsOf(pc.Snap(), TestColour(9));
  ASSERT_FALSE(points.empty());
  for (auto [x, y] : points) {
    ASSERT_TRUE(x >= 100 && x <= 200 && y >= 50 && y <= 150) << x << "," << y;
  }
  // Points are sorted by position because the three lines share a colour. The crossing at (150,
  // 100) counts for both straight lines, and diagonal points on either of them are left out of
  // onDiagonal.
  int onDiagonal = 0, onVertical = 0, onHorizontal = 0;
  for (auto [x, y] : points) {
    onVertical += x == 150;
    onHorizontal += y == 100;
    onDiagonal += x != 150 && y != 100;
  }
  // Both viewport edges belong to the visible part: rows 50 to 150 are 101 points, and so are
  // columns 100 to 200 for the horizontal line.
  EXPECT_EQ(onVertical, 101);
  EXPECT_EQ(onHorizontal, 101);
  // The diagonal has one point in each of the 101 visible columns. It loses one at x 150 and one
  // or two in row 100, so the bound leaves a little room for rounding at the edges.
  EXPECT_GE(onDiagonal, 95);  // from the left edge (x 100, y 62) to y 150 (x 238, cut at 200)
}

TEST(Shapes, BarsAreClippedAndRectanglesKeepThePosition) {
  GraphicsMachine pc(0);
  ASSERT_TRUE(pc.Enter(320, 200, 8, 8));
  LoadTestColours();
  display::SetColourIndex(5);
  display::SetViewPort(10, 10, 20, 20, true);
  // The corners are given in reverse and reach past the viewport on both sides. What remains is 11
  // by 11 pixels, 121 in all.
  display::Bar(100, 100, 0, 0);
  auto points = PixelsOf(pc.Snap(), TestColour(5));
  EXPECT_EQ(points.size(), 121u);
  EXPECT_EQ(points.front(), (std::pair{10, 10}));
  EXPECT_EQ(points.back(), (std::pair{20, 20}));

  display::SetViewPort(0, 0, 319, 199, true);
  display::ClearViewPort();
  display::SetColourIndex(6);
  display::MoveTo(3, 4);
  display::Rectangle(30, 40, 60, 50);
  EXPECT_EQ(display::Drawing.x, 3);
  EXPECT_EQ(display::Drawing.y, 4);
  points = PixelsOf(pc.Snap(), TestColour(6));
  // Top and bottom are 31 pixels each, columns 30 to 60. The sides add rows 41 to 49, 9 pixels
  // each, so the total is 80.
  EXPECT_EQ(points.size(), 2u * 31 + 2u * 9);  // the outline, corners once
}

TEST(Shapes, PolygonsFillTheirPartsBetweenCrossings) {
  GraphicsMachine pc(0);
  ASSERT_TRUE(pc.Enter(320, 200, 8, 8));
  LoadTestColours();
  display::SetColourIndex(4);
  // Two squares as two parts; a repeated point is skipped.
  const int16_t points[] = {60,     60, 70,  60, 70,  60, 70,  70, 60,  70,
                            -32768, 0,  100, 20, 104, 20, 104, 24, 100, 24};
  // An x of -32768 ends a part, and that entry is included in the count of 10. Neither part
  // repeats its first point, so the fill has to close them itself.
  display::FillPolygon(10, points);
  const auto filled = PixelsOf(pc.Snap(), TestColour(4));
  // Edges are part of the fill: a square from 60 to 70 covers 11 by 11 pixels and one from 100 to
  // 104 covers 5 by 5. An edge drawn between the parts would add pixels outside both.
  EXPECT_EQ(filled.size(), 121u + 25u);
  for (auto [x, y] : filled) {
    const bool first = x >= 60 && x <= 70 && y >= 60 && y <= 70;
    const bool second = x >= 100 && x <= 104 && y >= 20 && y <= 24;
    EXPECT_TRUE(first || second) << x << "," << y;
  }
  // A triangle: its rows shrink towards the apex.
  display::ClearViewPort();
  // The slanted side satisfies x + y = 150. Row 130 is therefore filled from 10 to 20, which takes
  // in x 15 and leaves x 45 black.
  const int16_t triangle[] = {10, 100, 50, 100, 10, 140};
  display::FillPolygon(3, triangle);
  const machine::Frame f = pc.Snap();
  EXPECT_EQ(At(f, 10, 100), TestColour(4));
  EXPECT_EQ(At(f, 50, 100), TestColour(4));
  EXPECT_EQ(At(f, 15, 130), TestColour(4));
  EXPECT_EQ(At(f, 45, 130), 0u);
  EXPECT_EQ(At(f, 9, 120), 0u);
}

TEST(Shapes, APolygonUsesOnlyThePointsItsWorkAreaHolds) {
  GraphicsMachine pc(0);
  ASSERT_TRUE(pc.Enter(320, 200, 8, 8));
  LoadTestColours();
  display::SetColourIndex(4);
  const int16_t points[] = {60, 60,  70, 60,  70, 70,  60, 70,  -32768,
                            0,  100, 20, 104, 20, 104, 24, 100, 24};
  // 28 bytes a point: room for the first square's four points only.
  machine::Heap& heap = pc.Pc().ProgramHeap();
  const uint64_t capacity = heap.Capacity();
  // Capacity less the free total is what is in use now, so adding 4 * 28 = 112 leaves exactly that
  // many bytes free. The separator and the second square then find no room.
  heap.SetCapacity(capacity - heap.TotalFree() + 4 * 28);
  display::FillPolygon(9, points);
  // Restored straight after the call, so that only the fill runs short of memory.
  heap.SetCapacity(capacity);
  const auto filled = PixelsOf(pc.Snap(), TestColour(4));
  EXPECT_EQ(filled.size(), 121u);
  for (auto [x, y] : filled) EXPECT_TRUE(x >= 60 && x <= 70 && y >= 60 && y <= 70);
}

TEST(FillRows, DitherTheColourOnScreensThatCannotShowIt) {
  struct Case {
    int adapter, width, height, depth;
  };
  const display::RgbColour colour{100, 150, 200};
  for (Case c : {Case{0, 640, 480, 1}, Case{0, 640, 480, 4}, Case{0, 320, 200, 8},
                 Case{12, 800, 600, 15}, Case{9, 1024, 768, 16}, Case{9, 1024, 768, 24}}) {
    GraphicsMachine pc(c.adapter);
    ASSERT_TRUE(pc.Enter(c.width, c.height, c.depth, 24));
    display::SetRgbColour(colour);
    display::Bar(3, 2, 12, 9);
    const machine::Frame f = pc.Snap();
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 16; ++x) {
        uint32_t expected = 0;
        // The bar sits inside the 16 by 12 window, so pixels on all four sides are checked to stay
        // black as well. Dithering depends on x and y, hence a fresh expected value for each
        // pixel.
        if (x >= 3 && x <= 12 && y >= 2 && y <= 9) {
          const int r = colour.r, g = colour.g, b = colour.b;
          switch (c.depth) {
            case 1:
              expected = reference::White(r, g, b, x, y) ? 0xFFFFFF : 0;
              break;
            case 4: {
              const int i = reference::Eight(r, g, b, x, y);
              // Index bits 2, 1 and 0 stand for red, green and blue at full strength: index 5 is
              // expected as magenta, FF00FFh.
              expected = (i & 4 ? 0xFF0000 : 0) | (i & 2 ? 0xFF00 : 0) | (i & 1 ? 0xFF : 0);
              break;
            }
            case 8: {
              const uint32_t cube = reference::CubeColour(reference::Cube(r, g, b, x, y));
              expected = ThroughDac(cube >> 16, (cube >> 8) & 255, cube & 255);
              break;
            }
            case 15:
              expected = testing_support::Word15Colour(reference::Word15(r, g, b, x, y));
              break;
            case 16:
              expected = testing_support::Word16Colour(reference::Word16(r, g, b, x, y));
              break;
            default:
              // 24-bit screens need no dither, so 100, 150, 200 must appear unchanged as 64h, 96h,
              // C8h.
              expected = 0x6496C8;
          }
        }
        ASSERT_EQ(At(f, x, y), expected) << "depth " << c.depth << " at " << x << "," << y;
      }
    }
  }
}

TEST(FastPlanarWrites, DrawLinesAndRestoreTheRegisters) {
  GraphicsMachine pc(0);
  ASSERT_TRUE(pc.Enter(640, 480, 4, 4));
  // Stops here unless this mode takes the fast path, since the register checks below would
  // otherwise prove nothing about it.
  ASSERT_TRUE(display::Graphics.fastPlanarWrites);
  LoadTestColours();
  display::SetColourIndex(6);
  display::Bar(0, 0, 639, 60);  // every plane bit of colour 6 set somewhere
  display::SetColourIndex(9);
  // Colour 9 (1001) shares no bit with the 6 (0110) beneath it. The line must clear planes 1 and 2
  // as well as set planes 0 and 3, or its points would show colour 15.
  display::Line(0, 5, 100, 40);
  const machine::Frame f = pc.Snap();
  const auto points = PixelsOf(f, TestColour(9));
  EXPECT_EQ(points.size(), 101u);
  // The bar's 640 by 61 pixels less the 101 under the line must keep their colour, which shows
  // that the other seven pixels of a touched byte survive.
  EXPECT_EQ(PixelsOf(f, TestColour(6)).size(), 640u * 61 - 101u);
  auto reg = [&](uint16_t port, uint8_t index) {
    // These VGA registers come in pairs: the index goes to the port itself and the value is read
    // from the port after it.
    pc.Pc().Out(port, index);
    return pc.Pc().In(static_cast<uint16_t>(port + 1));
  };
  // With these three values a plain byte write reaches all eight pixels and all four planes.
  // Drawing code that does not set the registers itself depends on finding them so.
  EXPECT_EQ(reg(0x3CE, 0x08), 0xFF);  // bit mask
  EXPECT_EQ(reg(0x3CE, 0x01), 0x00);  // enable set/reset
  EXPECT_EQ(reg(0x3C4, 0x02), 0x0F);  // map mask
}

// A channel that keeps what is written in memory and takes at most limit bytes.
std::vector<uint8_t> channelBytes;
// Position of the next byte to hand out. Setting it back to 0 lets a test read the same saved
// bytes again.
size_t channelRead = 0;
size_t channelLimit = SIZE_MAX;
void MemoryWrite(const void* data, uint32_t count, uint32_t& written) {
  // The subtraction cannot wrap: MemoryChannel empties the buffer before it sets the limit, and a
  // write takes no more than the space left. With a limit of 100, three writes of 40 bytes report
  // 40, 40 and 20, and a further one reports 0.
  written = static_cast<uint32_t>(std::min<size_t>(count, channelLimit - channelBytes.size()));
  const auto* bytes = static_cast<const uint8_t*>(data);
  channelBytes.insert(channelBytes.end(), bytes, bytes + written);
}
void MemoryRead(void* data, uint32_t count, uint32_t& got) {
  // At the end of the data the count is short, down to 0, and is reported through got; reading
  // past the end is not an error in itself.
  got = static_cast<uint32_t>(std::min<size_t>(count, channelBytes.size() - channelRead));
  std::copy_n(channelBytes.begin() + static_cast<ptrdiff_t>(channelRead), got,
              static_cast<uint8_t*>(data));
  channelRead += got;
}
// The buffer, read position and limit are globals, so there is one such channel at a time and a
// new call discards what the last one held. The number returned is the slot of the channel table
// whose two functions it replaces.
int MemoryChannel(size_t limit = SIZE_MAX) {
  channelBytes.clear();
  channelRead = 0;
  channelLimit = limit;
  store::Channels[3].ChannelWrite = MemoryWrite;
  store::Channels[3].ChannelRead = MemoryRead;
  return 3;
}

TEST(Areas, SaveThenRestoreGivesBackTheScreenInEveryDepth) {
  struct Case {
    int adapter, width, height, depth;
  };
  std::mt19937 random(11);
  for (Case c : {Case{0, 640, 480, 1}, Case{2, 1280, 1024, 4}, Case{2, 1024, 768, 8},
                 Case{12, 800, 600, 15}, Case{9, 1024, 768, 16}, Case{9, 1024, 768, 24}}) {
    GraphicsMachine pc(c.adapter);
    ASSERT_TRUE(pc.Enter(c.width, c.height, c.depth, 24));
    // Random colours over rows that cross bank boundaries.
    std::vector<uint8_t> row(3 * c.width);
    for (int y = 0; y < c.height; ++y) {
      for (auto& b : row) b = static_cast<uint8_t>(random());
      // The random bytes are 24-bit pixels in every case, and the row writer converts them to the
      // depth of the screen.
      display::PutImageRowAs(24, 0, c.width - 1, y, row.data());
    }
    const machine::Frame before = pc.Snap();
    // Rows 409 and 410 of a 160-byte planar screen straddle a bank boundary.
    const int x1 = 13, y1 = c.height * 2 / 5 - 3, x2 = c.width - 20, y2 = y1 + 60;
    const int channel = MemoryChannel();
    ASSERT_TRUE(display::SaveArea(channel, x2, y2, x1, y1));  // corners in any order
    EXPECT_EQ(static_cast<int32_t>(channelBytes.size()), display::AreaSize(x1, y1, x2, y2));
    // The size is counted in whole bytes per pixel: 1 for depths 1, 4 and 8, 2 for 15 and 16, and
    // 3 for 24. Planar areas of this width are thus sized at one byte a pixel, although they hold
    // less.
    EXPECT_EQ(display::AreaSize(x1, y1, x2, y2), (c.depth + 7) / 8 * (x2 - x1 + 1) * (y2 - y1 + 1));
    display::SetRgbColour({255, 0, 255});
    display::Bar(0, 0, c.width - 1, c.height - 1);
    // Kept for the comparison outside the area. At low depths magenta is dithered, so a single
    // fixed colour could not be expected there.
    const machine::Frame covered = pc.Snap();
    ASSERT_TRUE(display::RestoreArea(channel, x1, y1, x2, y2));
    const machine::Frame after = pc.Snap();
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        ASSERT_EQ(At(after, x, y), At(before, x, y)) << "depth " << c.depth << " " << x << "," << y;
      }
    }
    // Just outside the area the bar stays, also in the edge bytes.
    for (int y : {y1 - 1, y1, y2, y2 + 1}) {
      // On planar screens these columns share a byte with the area's edge: 10 and 12 lie in the
      // byte of 13, and 621 and 623 in the byte of 620 on a 640-pixel screen.
      for (int x : {x1 - 3, x1 - 1, x2 + 1, x2 + 3}) {
        EXPECT_EQ(At(after, x, y), At(covered, x, y))
            << "depth " << c.depth << " " << x << "," << y;
      }
    }
  }
}

TEST(Areas, NarrowSixteenColourAreasKeepAllFourPlanes) {
  GraphicsMachine pc(0);
  ASSERT_TRUE(pc.Enter(640, 480, 4, 4));
  LoadTestColours();
  // Colours 13, 14 and 15 are 1101, 1110 and 1111, so planes 0 and 1 hold different patterns and a
  // lost or swapped plane changes the picture.
  for (int x = 0; x < 3; ++x) display::PutPixel(101 + x, 50, static_cast<uint16_t>(13 + x));
  // Three pixels at one byte each would give 3 bytes a row, too few for one byte from each of the
  // four planes.
  EXPECT_EQ(display::AreaSize(101, 50, 103, 51), 2 * 4);  // four plane bytes a row
  const int channel = MemoryChannel();
  ASSERT_TRUE(display::SaveArea(channel, 101, 50, 103, 51));
  display::SetColourIndex(0);
  display::Bar(100, 50, 110, 51);
  ASSERT_TRUE(display::RestoreArea(channel, 101, 50, 103, 51));
  const machine::Frame f = pc.Snap();
  for (int x = 0; x < 3; ++x) EXPECT_EQ(At(f, 101 + x, 50), TestColour(13 + x));
}

TEST(Areas, ShortTransfersAreReported) {
  GraphicsMachine pc(0);
  ASSERT_TRUE(pc.Enter(320, 200, 8, 8));
  const int channel = MemoryChannel(100);
  EXPECT_FALSE(display::SaveArea(channel, 0, 0, 39, 9));  // 40 bytes a row, 100 taken
  EXPECT_EQ(channelBytes.size(), 100u);
  channelRead = 0;
  // Ten rows need 400 bytes and the channel holds 100, so the restore has to fail too. It uses up
  // bytes while doing so, hence the rewind before the next attempt, whose two rows need 80.
  EXPECT_FALSE(display::RestoreArea(channel, 0, 0, 39, 9));
  channelRead = 0;
  EXPECT_TRUE(display::RestoreArea(channel, 0, 0, 39, 1));
}

TEST(FillGrey, DithersMidGreyWhereTheScreenCannotShowIt) {
  GraphicsMachine pc(0);
  ASSERT_TRUE(pc.Enter(640, 480, 4, 24));
  // The 571 pixels from 30 to 600 need three pieces, 256 + 256 + 59. The pattern is compared by
  // screen position, so it must run on unbroken where one piece meets the next.
  display::FillGrey(600, 5, 30, 10);  // wider than one 256-pixel piece
  const machine::Frame f = pc.Snap();
  for (int y = 0; y < 15; ++y) {
    // The odd step visits all eight pixel positions within a byte while checking a seventh of the
    // columns.
    for (int x = 0; x < 640; x += 7) {
      const bool inside = x >= 30 && x <= 600 && y >= 5 && y <= 10;
      const uint32_t expected = inside && reference::Eight(128, 128, 128, x, y) == 7 ? 0xFFFFFF : 0;
      ASSERT_EQ(At(f, x, y), expected) << x << "," << y;
    }
  }
}

TEST(Colours, FollowTheScreenDepth) {
  {
    GraphicsMachine pc(0);
    ASSERT_TRUE(pc.Enter(320, 200, 8, 24));
    display::SetUiColour(0xB6);  // 101 101 10: a 3-3-2 value
    const display::RgbColour c = display::GetRgbColour();
    // The three-bit fields scale by 255 / 7, so 5 gives 182, and the two-bit field by 85, so 2
    // gives 170.
    EXPECT_EQ(c.r, 5 * 255 / 7);
    EXPECT_EQ(c.g, 5 * 255 / 7);
    EXPECT_EQ(c.b, 2 * 85);
  }
  {
    GraphicsMachine pc(0);
    ASSERT_TRUE(pc.Enter(640, 480, 1, 1));
    // With two colours any nonzero interface colour, here 3, has to become white, and 0 black.
    display::SetUiColour(3);
    EXPECT_EQ(display::Drawing.colourRgb.r, 255);
    display::SetUiColour(0);
    EXPECT_EQ(display::Drawing.colourRgb.g, 0);
  }
  {
    // An inverted black-and-white palette: white is drawn as bit 0.
    GraphicsMachine pc(0);
    ASSERT_TRUE(pc.Enter(640, 480, 1, 1));
    const display::RgbColour inverted[2] = {{255, 255, 255}, {0, 0, 0}};
    display::SetDacRange(inverted, 0, 2);
    display::SetColourIndex(1);
    // Under this palette cleared memory shows white, so black pixels have to be laid down first
    // for the white lines to be visible at all.
    display::Bar(0, 0, 20, 0);  // black: bit 1
    display::SetRgbColour({255, 255, 255});
    EXPECT_EQ(display::Drawing.colourIndex, 0);
    EXPECT_EQ(display::Drawing.colourRgb.r, 0);  // kept inverted for the dither
    display::Line(2, 0, 9, 0);
    // A slanted line is drawn as well as a horizontal one, so both must honour the inverted index.
    // Pixel 11 lies between them and keeps the bar's black.
    display::Line(12, 0, 13, 5);
    const machine::Frame f = pc.Snap();
    EXPECT_EQ(At(f, 5, 0), 0xFFFFFFu);
    EXPECT_EQ(At(f, 12, 0), 0xFFFFFFu);
    EXPECT_EQ(At(f, 11, 0), 0u);
  }
  {
    // Interface colours on a dithering 16-colour screen are plain indices.
    GraphicsMachine pc(0);
    ASSERT_TRUE(pc.Enter(640, 480, 4, 24));
    // Index 5 is red plus blue, so a solid block of FF00FFh is expected; dithering would leave
    // pixels of other colours in it.
    display::SetUiColour(5);
    display::Bar(0, 0, 7, 3);
    const machine::Frame f = pc.Snap();
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) EXPECT_EQ(At(f, x, y), 0xFF00FFu) << x << "," << y;
    }
  }
  {
    GraphicsMachine pc(9);
    ASSERT_TRUE(pc.Enter(1024, 768, 24, 24));
    // The components must come back exactly, with no rounding to a palette entry or a narrower
    // field.
    display::PickRgbColour({12, 34, 56});
    const display::RgbColour c = display::GetRgbColour();
    EXPECT_EQ(c.r, 12);
    EXPECT_EQ(c.g, 34);
    EXPECT_EQ(c.b, 56);
  }
}

}  // namespace
