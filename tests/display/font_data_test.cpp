/*
 * Checks the bitmap fonts at two levels: the descriptor fields and byte layout of the shared font
 * data, and the pixels the glyphs draw. ViewOf turns a font into a pixel lookup by code, x and y,
 * which feeds both the code page 437 checks and the letter-shape test. The layout test adds up
 * sizes as it goes, so its table must keep the storage order.
 */
#include "display/font_data.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "font_checks.h"

namespace {

using display::BitmapFont;

// The lambda keeps a reference to font, so the font must outlive the view. Column 0 is the bit in
// firstBitMask and each step right shifts it down: at width 12, 0x800 >> 11 leaves bit 0 for the
// last column.
font_checks::FontView ViewOf(const BitmapFont& font) {
  return {"font " + std::to_string(font.number), font.width, font.height,
          [&font](int code, int x, int y) {
            return (display::GlyphRow(font, static_cast<uint8_t>(code), y) &
                    (font.firstBitMask >> x)) != 0;
          }};
}

TEST(FontDataTest, LayoutOfEveryFont) {
  struct Expected {
    int number, width, height, rowBytes;
    uint16_t firstBitMask;
  };
  const Expected table[] = {{10, 6, 8, 1, 0x20},
                            {0, 8, 8, 1, 0x80},
                            {8, 8, 14, 1, 0x80},
                            {9, 8, 16, 1, 0x80},
                            {12, 12, 20, 2, 0x800}};
  // Running total in bytes: the fonts start at 0, 2048, 4096, 7680 and 11776, and the last one
  // ends at 22016.
  size_t offset = 0;
  for (const Expected& e : table) {
    const BitmapFont& font = display::FontByNumber(e.number);
    EXPECT_EQ(font.number, e.number);
    EXPECT_EQ(font.width, e.width) << e.number;
    EXPECT_EQ(font.height, e.height) << e.number;
    EXPECT_EQ(font.rowBytes, e.rowBytes) << e.number;
    EXPECT_EQ(font.firstBitMask, e.firstBitMask) << e.number;
    // One block, fonts one after another in this order, glyph after glyph.
    EXPECT_EQ(font.offset, offset) << e.number;
    EXPECT_EQ(display::GlyphBytes(font, 0x41).data(),
              display::kFontData.data() + offset + 0x41 * e.height * e.rowBytes);
    EXPECT_EQ(display::GlyphBytes(font, 0xFF).size(), static_cast<size_t>(e.height * e.rowBytes));
    offset += 256u * e.height * e.rowBytes;
  }
  EXPECT_EQ(offset, display::kFontDataSize);
  // Numbers without a font fall back to font 0, negative ones too.
  for (int other : {1, 3, 11, 13, -1, 255}) EXPECT_EQ(display::FontByNumber(other).number, 0);
}

TEST(FontDataTest, RowsUseOnlyTheFontsBits) {
  for (const BitmapFont& font : display::kBitmapFonts) {
    // Sets the bits from the leftmost pixel down to bit 0: 0x20 gives 0x3F for six columns, 0x800
    // gives 0xFFF for twelve.
    const uint16_t used = static_cast<uint16_t>(font.firstBitMask * 2 - 1);
    for (int code = 0; code < 256; ++code)
      for (int y = 0; y < font.height; ++y)
        ASSERT_EQ(display::GlyphRow(font, code, y) & ~used, 0)
            << "font " << font.number << " code " << code << " row " << y;
    // The little-endian word: the leftmost pixel of █ is in the second byte.
    if (font.rowBytes == 2) {
      EXPECT_EQ(display::GlyphBytes(font, 0xDB)[0], 0xFF);
      EXPECT_EQ(display::GlyphBytes(font, 0xDB)[1], 0x0F);
    }
  }
}

TEST(FontDataTest, EveryFontIsACompleteCodePage437Font) {
  for (const BitmapFont& font : display::kBitmapFonts)
    font_checks::ExpectCodePage437Font(ViewOf(font));
}

TEST(FontDataTest, LettersKeepAGapAndShareABaseline) {
  for (const BitmapFont& font : display::kBitmapFonts) {
    font_checks::FontView f = ViewOf(font);
    auto column_empty = [&](int code, int x) {
      for (int y = 0; y < f.height; ++y)
        if (f.pixel(code, x, y)) return false;
      return true;
    };
    // Searches from the bottom up. Since y grows downwards, a descender gives a larger result than
    // the baseline; -1 means a blank glyph.
    auto lowest_row = [&](int code) {
      for (int y = f.height - 1; y >= 0; --y)
        for (int x = 0; x < f.width; ++x)
          if (f.pixel(code, x, y)) return y;
      return -1;
    };
    for (int c = '!'; c <= '~'; ++c) {
      if (!std::isalnum(c)) continue;
      // Neighbouring letters must not touch.
      EXPECT_TRUE(column_empty(c, 0) || column_empty(c, f.width - 1)) << f.name << " " << char(c);
    }
    const int base = lowest_row('x');
    for (int c : {'a', 'm', 'A', 'H', '0', 'z'})
      EXPECT_EQ(lowest_row(c), base) << f.name << char(c);
    for (int c : {'g', 'p', 'q', 'y'}) EXPECT_GT(lowest_row(c), base) << f.name << char(c);
  }
}

}  // namespace
