// Text on emulated screens, compared with the glyph bits of the font table.
#include "display/text_draw.h"

#include <gtest/gtest.h>

#include <string>

#include "display/draw_shape.h"
#include "display/font_data.h"
#include "display/graphics_fixture.h"
#include "display/palette.h"

namespace {

using testing_support::GraphicsMachine;

// Frame pixels lie row after row, width entries to a row. The mask drops the top byte so that the
// result compares directly with 0xRRGGBB.
uint32_t At(const machine::Frame& f, int x, int y) {
  return f.pixels[static_cast<size_t>(y) * f.width + x] & 0xFFFFFF;
}

// Column 0 is the bit at firstBitMask and each column to the right is one bit lower, so the same
// test works for fonts of different widths.
bool GlyphBit(int font, uint8_t code, int row, int column) {
  const display::BitmapFont& f = display::FontByNumber(font);
  return display::GlyphRow(f, code, row) & (f.firstBitMask >> column);
}

// White on black: DAC entry 15 white, the rest black.
void WhiteOnBlack() {
  // The empty initialiser leaves the other fifteen entries black.
  display::RgbColour colours[16] = {};
  colours[15] = {255, 255, 255};
  display::SetDacRange(colours, 0, 16);
  display::SetColourIndex(15);
}

TEST(Text, EveryFontDrawsItsGlyphBits) {
  // Five characters, the count the loops below rely on. The g ends the hex escape; a letter from a
  // to f there would be read as part of it.
  const std::string text = "A\x84g#\xDB";
  for (int font : {10, 0, 8, 9, 12}) {
    for (int size : {1, 2}) {
      // A new machine for each font and size, so no pixels of the previous text remain.
      GraphicsMachine pc(0);  // 16 colours: text goes through set/reset
      ASSERT_TRUE(pc.Enter(640, 480, 4, 4));
      WhiteOnBlack();
      display::SetTextStyle(font, 0, size);
      // Left and top: (7, 21) is the upper left corner of the first glyph.
      display::SetTextJustify(0, 2);
      display::OutTextXY(7, 21, text);
      const machine::Frame f = pc.Snap();
      const display::BitmapFont& bitmap = display::FontByNumber(font);
      // The scan takes in the area above and to the left of the text and three pixels beyond it,
      // so stray pixels fail too.
      for (int y = 0; y < 21 + bitmap.height * size + 3; ++y) {
        for (int x = 0; x < 7 + 5 * bitmap.width * size + 3; ++x) {
          const int dx = x - 7, dy = y - 21;
          bool set = false;
          if (dx >= 0 && dy >= 0 && dx < 5 * bitmap.width * size && dy < bitmap.height * size) {
            // With the 8-pixel font 0 at size 2, dx = 19 falls in glyph 1 (19 / 16), column 1 (19
            // % 16 / 2).
            const int glyph = dx / (bitmap.width * size);
            set = GlyphBit(font, static_cast<uint8_t>(text[glyph]), dy / size,
                           dx % (bitmap.width * size) / size);
          }
          ASSERT_EQ(At(f, x, y), set ? 0xFFFFFFu : 0u)
              << "font " << font << " size " << size << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(Text, WidthsAndJustification) {
  GraphicsMachine pc(2);
  ASSERT_TRUE(pc.Enter(640, 480, 8, 8));
  display::SetTextStyle(12, 0, 2);
  // Three characters of 12 pixels, doubled by the size.
  EXPECT_EQ(display::TextWidth("abc"), 72);
  EXPECT_EQ(display::TextHeight("abc"), 40);
  display::SetTextStyle(0, 0, 1);
  int x, y;
  display::SetTextJustify(1, 2);
  display::TextOrigin(100, 50, 4, x, y);
  // Four 8-pixel characters are 32 wide; half of that goes to the left, plus one pixel, giving 85.
  EXPECT_EQ(x, 100 - 16 + 1);
  EXPECT_EQ(y, 50);
  display::SetTextJustify(2, 0);  // right, bottom
  display::TextOrigin(100, 50, 4, x, y);
  EXPECT_EQ(x, 100 - 32);
  EXPECT_EQ(y, 50 - 8);
  display::SetTextJustify(0, 1);  // left, centre
  display::TextOrigin(100, 50, 4, x, y);
  EXPECT_EQ(x, 100);
  // Half the glyph height of 8 lies above the given y: 46.
  EXPECT_EQ(y, 50 + 4 - 8);

  // Centred text is the left-justified text moved by its half width.
  WhiteOnBlack();
  display::SetTextJustify(1, 2);
  display::OutTextXY(200, 60, "ABCD");
  const machine::Frame centred = pc.Snap();
  // Without clearing, the first text would still be on the screen and could hide a misplaced
  // second one.
  display::ClearViewPort();
  display::SetTextJustify(0, 2);
  display::OutTextXY(200 - 16 + 1, 60, "ABCD");
  EXPECT_EQ(pc.Snap().pixels, centred.pixels);

  // OutText advances the position only with left justification.
  display::MoveTo(10, 100);
  display::OutText("xyz");
  // Three characters of 8 pixels move x from 10 to 34; the centred call below leaves it there.
  EXPECT_EQ(display::Drawing.x, 10 + 24);
  display::SetTextJustify(1, 2);
  display::OutText("xyz");
  EXPECT_EQ(display::Drawing.x, 10 + 24);
}

TEST(Text, VerticalTextIsTurnedCounterClockwise) {
  GraphicsMachine pc(2);
  ASSERT_TRUE(pc.Enter(640, 480, 8, 8));
  WhiteOnBlack();
  display::SetTextStyle(0, 1, 1);
  display::SetTextJustify(0, 2);
  display::OutTextXY(50, 100, "AB");
  const machine::Frame f = pc.Snap();
  for (int y = 70; y <= 105; ++y) {
    for (int x = 45; x <= 62; ++x) {
      // Glyph rows run right, glyph columns run up; the second glyph sits
      // one glyph width higher.
      const int row = x - 50, up = 100 - y;
      // For example (53, 91) gives row 3 and up 9, which is column 1 of the B.
      bool set = false;
      if (row >= 0 && row < 8 && up >= 0 && up < 16) {
        set = GlyphBit(0, static_cast<uint8_t>("AB"[up / 8]), row, up % 8);
      }
      ASSERT_EQ(At(f, x, y), set ? 0xFFFFFFu : 0u) << x << "," << y;
    }
  }
}

TEST(Text, IsCutAtTheViewportPixelByPixel) {
  GraphicsMachine pc(0);
  ASSERT_TRUE(pc.Enter(640, 480, 4, 4));
  WhiteOnBlack();
  display::SetTextStyle(0, 0, 1);
  display::SetTextJustify(0, 2);
  // The right and bottom edges belong to the viewport: six columns and four rows of the first
  // block remain, and the second block, from x = 23, is cut entirely.
  display::SetViewPort(0, 0, 20, 13, true);
  display::OutTextXY(15, 10, "\xDB\xDB");  // full blocks
  const machine::Frame f = pc.Snap();
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool inGlyphs = x >= 15 && x < 31 && y >= 10 && y < 18;
      const bool inViewport = x <= 20 && y <= 13;
      // inGlyphs has to be tested before GlyphBit, since outside the text the row and column can
      // be negative.
      ASSERT_EQ(At(f, x, y),
                inGlyphs && inViewport && GlyphBit(0, 0xDB, y - 10, (x - 15) % 8) ? 0xFFFFFFu : 0u)
          << x << "," << y;
    }
  }
}

TEST(Text, StyleFollowsTheResolutionAndIgnoresBadValues) {
  struct Case {
    int adapter, width, height, depth, font;
  };
  for (Case c : {Case{0, 320, 200, 8, 10}, Case{0, 640, 200, 4, 0}, Case{0, 640, 480, 4, 8},
                 Case{2, 1024, 768, 8, 12}}) {
    // Each mode is entered on a new machine, so the settings read are those that entering the mode
    // left.
    GraphicsMachine pc(c.adapter);
    ASSERT_TRUE(pc.Enter(c.width, c.height, c.depth, c.depth));
    const display::TextSettings t = display::GetTextSettings();
    EXPECT_EQ(t.font, c.font) << c.width << "x" << c.height;
    EXPECT_EQ(t.direction, 0);
    EXPECT_EQ(t.size, 1);
  }
  GraphicsMachine pc(0);
  ASSERT_TRUE(pc.Enter(640, 480, 4, 4));
  // Direction 1 differs from the 0 a mode starts with, so the check below can tell an ignored
  // value from a reset one.
  display::SetTextStyle(9, 1, 3);
  // A bad direction does not reject the whole call: the font and size 2 still take effect.
  display::SetTextStyle(7, 5, 2);  // an unknown font is font 0; direction 5 is ignored
  display::SetTextJustify(3, 1);   // horizontal 3 is ignored
  const display::TextSettings t = display::GetTextSettings();
  EXPECT_EQ(t.font, 0);
  EXPECT_EQ(t.direction, 1);
  EXPECT_EQ(t.size, 2);
  EXPECT_EQ(t.horizontal, 0);
  // The vertical value is taken although the horizontal one in the same call was refused.
  EXPECT_EQ(t.vertical, 1);
  // Two characters of 8 pixels at size 2 make 32; the width is measured along the text, even when
  // it runs vertically.
  EXPECT_EQ(display::TextWidth("ab"), 2 * 8 * 2);
}

}  // namespace
