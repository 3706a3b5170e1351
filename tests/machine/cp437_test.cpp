/*
 * Checks the conversion between UTF-8 and code page 437 in both directions, for literals at
 * compile time and for strings at run time.
 */
#include "machine/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437Test, GermanTextsConvertAtCompileTime) {
  constexpr auto text = "Zugriff verweigert: Größe Änderung ß"_cp437;
  static_assert(text.size() == 36);
  // The literal is split after \xE1 because the next letter, e, would be read as a further hex
  // digit.
  EXPECT_EQ(text.View(), std::string_view("Zugriff verweigert: Gr\x94\xE1" "e \x8E" "nderung \xE1"));
}

TEST(Cp437Test, EveryByteRoundTripsThroughUtf8) {
  for (int b = 1; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(cp437::FromUtf8(cp437::ToUtf8(one)), one) << b;
  }
  EXPECT_EQ(cp437::ToUtf8("\xC9\xCD\xBB"), "╔═╗");
  EXPECT_EQ(cp437::ToUtf8Text("a\r\n\x07"), "a\r\n\x07");
  EXPECT_EQ(cp437::FromUtf8("€"), "?");
}

}  // namespace
