#include "machine/text_font.h"

#include <gtest/gtest.h>

#include "font_checks.h"

namespace {

font_checks::FontView TextFont() {
  return {"text 8x16", 8, 16, [](int code, int x, int y) {
            return (machine::kTextFont8x16[code * 16 + y] >> (7 - x)) & 1;
          }};
}

TEST(TextFontTest, IsACompleteCodePage437Font) { font_checks::ExpectCodePage437Font(TextFont()); }

TEST(TextFontTest, WellKnownRows) {
  // A letter's rows sit between an empty top and an empty descender area,
  // and ─ and │ are the one-pixel and two-pixel lines a PC draws.
  auto glyph = [](int code) {
    return std::vector<uint8_t>(machine::kTextFont8x16.begin() + code * 16,
                                machine::kTextFont8x16.begin() + code * 16 + 16);
  };
  std::vector<uint8_t> horizontal(16, 0);
  horizontal[7] = 0xFF;
  EXPECT_EQ(glyph(0xC4), horizontal);
  EXPECT_EQ(glyph(0xB3), std::vector<uint8_t>(16, 0x18));
  std::vector<uint8_t> a = glyph('A');
  EXPECT_EQ(a[0] | a[1] | a[14] | a[15], 0);
  EXPECT_EQ(a[7], 0xFE) << "the bar of A";
  std::vector<uint8_t> g = glyph('g');
  EXPECT_NE(g[12] | g[13], 0) << "g descends";
}

}  // namespace
