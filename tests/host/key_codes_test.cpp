/*
 * Checks the lookups that turn keys into the 16-bit values INT 16h delivers, with the scan code in
 * the high byte and the character in the low byte. NamedKey takes a name from a script,
 * CharacterKey a code page 437 byte, and KeyForScan a physical key with its modifier. NamedKey and
 * KeyForScan return an empty optional when they have no answer. Scan codes follow a German
 * keyboard, so Z has 0x15 and Y has 0x2C.
 */
#include <gtest/gtest.h>

#include "host/key_codes.h"

namespace host {
namespace {

TEST(KeyCodesTest, NamesGiveTheBiosScanCodeAndCharacter) {
  struct Case {
    const char* name;
    BiosKey key;
  };
  // Cursor keys, function keys and Alt combinations have no character, so their low byte is 0.
  // Ctrl with a letter gives the letter's place in the alphabet: L is 12, hence 0x260C. A modifier
  // can also change the scan code: F1 is 0x3B, Shift-F1 0x54, Ctrl-F1 0x5E and Alt-F1 0x68. The
  // case of a name does not matter, as esc and alt-x show.
  const Case cases[] = {
      {"Esc", 0x011B},
      {"Enter", 0x1C0D},
      {"Tab", 0x0F09},
      {"Backspace", 0x0E08},
      {"Up", 0x4800},
      {"Down", 0x5000},
      {"Left", 0x4B00},
      {"Right", 0x4D00},
      {"Home", 0x4700},
      {"End", 0x4F00},
      {"PgUp", 0x4900},
      {"PgDn", 0x5100},
      {"Ins", 0x5200},
      {"Del", 0x5300},
      {"F1", 0x3B00},
      {"F10", 0x4400},
      {"F11", 0x8500},
      {"F12", 0x8600},
      {"Shift-F1", 0x5400},
      {"Shift-F10", 0x5D00},
      {"Ctrl-F1", 0x5E00},
      {"Ctrl-F10", 0x6700},
      {"Alt-F1", 0x6800},
      {"Alt-F3", 0x6A00},
      {"Alt-F10", 0x7100},
      {"Ctrl-Left", 0x7300},
      {"Ctrl-Right", 0x7400},
      {"Ctrl-Home", 0x7700},
      {"Ctrl-End", 0x7500},
      {"Ctrl-PgUp", 0x8400},
      {"Ctrl-PgDn", 0x7600},
      {"Shift-Tab", 0x0F00},
      {"Alt-X", 0x2D00},
      {"Alt-D", 0x2000},
      {"Alt-B", 0x3000},
      {"Alt-T", 0x1400},
      {"Alt-A", 0x1E00},
      {"Alt-H", 0x2300},
      {"Alt-R", 0x1300},
      {"Alt-Z", 0x1500},
      {"Alt-Y", 0x2C00},
      {"Ctrl-A", 0x1E01},
      {"Ctrl-L", 0x260C},
      {"Ctrl-S", 0x1F13},
      {"Ctrl-Y", 0x2C19},
      {"Ctrl-Z", 0x151A},
      {"Shift-A", 0x1E41},
      {"Alt-1", 0x7800},
      {"Alt-9", 0x8000},
      {"Alt-0", 0x8100},
      {"esc", 0x011B},
      {"alt-x", 0x2D00},
      {"Ctrl-Enter", 0x1C0A},
      {"Space", 0x3920},
      // The rest of the view loop's keys: Alt with the two keys right of 0
      // by their German and US characters, Ctrl-Up/Down, Alt-M, Ctrl-P.
      {"Alt-ß", 0x8200},
      {"Alt--", 0x8200},
      {"Alt-´", 0x8300},
      {"Alt-=", 0x8300},
      {"Ctrl-Up", 0x8D00},
      {"Ctrl-Down", 0x9100},
      {"Alt-M", 0x3200},
      {"Ctrl-P", 0x1910},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto key = NamedKey(c.name);
    // Must stop the test here, since reading an empty optional on the next line would be
    // undefined.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, c.key);
  }
  // A name must match as a whole: a modifier without a key, extra characters and the empty string
  // all find nothing. A lone x is no name either; plain characters are CharacterKey's part.
  for (const char* unknown : {"Escape", "F13", "Alt-", "Shift-Up2", "Ctrl-1", "x", "Alt-Ä", ""}) {
    EXPECT_FALSE(NamedKey(unknown).has_value()) << unknown;
  }
}

TEST(KeyCodesTest, CharactersComeWithTheirGermanKeyboardScanCodes) {
  struct Case {
    uint8_t ch;
    BiosKey key;
  };
  // Several characters can share a physical key: ß, ? and the backslash all have scan code 0x0C,
  // and a and A both have 0x1E. Only the low byte tells them apart.
  const Case cases[] = {
      {'a', 0x1E61},  {'A', 0x1E41},  {'z', 0x157A}, {'y', 0x2C79}, {'Z', 0x155A},
      {'1', 0x0231},  {'0', 0x0B30},  {' ', 0x3920}, {'-', 0x352D}, {'_', 0x355F},
      {'.', 0x342E},  {':', 0x343A},  {'/', 0x082F}, {'?', 0x0C3F}, {'+', 0x1B2B},
      {'*', 0x1B2A},  {'#', 0x2B23},  {'<', 0x563C}, {'>', 0x563E}, {'|', 0x567C},
      {'@', 0x1040},  {'\\', 0x0C5C}, {'{', 0x087B}, {'}', 0x0B7D}, {0x84, 0x2884},  // ä
      {0x94, 0x2794},                                                                // ö
      {0x81, 0x1A81},                                                                // ü
      {0x8E, 0x288E},                                                                // Ä
      {0x99, 0x2799},                                                                // Ö
      {0x9A, 0x1A9A},                                                                // Ü
      {0xE1, 0x0CE1},                                                                // ß
      {0x15, 0x0415},                                                                // §
      {0xF8, 0x29F8},                                                                // °
      {0xE6, 0x32E6},                                                                // µ
      {0xB0, 0x00B0},  // ░ has no key: Alt and the keypad
  };
  for (const Case& c : cases) {
    // The conversion to int makes a failure print the code as a number; a uint8_t would come out
    // as a raw character.
    EXPECT_EQ(CharacterKey(c.ch), c.key) << std::hex << int{c.ch};
  }
}

// The third argument is the character that goes with the key, or 0. Ctrl works from it: z is 0x7A,
// and its low five bits are 0x1A. Alt drops it, so Alt with x ends in 00.
TEST(KeyCodesTest, PhysicalKeysWithModifiers) {
  EXPECT_EQ(KeyForScan(0x3B, Modifier::kAlt, 0), 0x6800);
  EXPECT_EQ(KeyForScan(0x48, Modifier::kNone, 0), 0x4800);
  EXPECT_EQ(KeyForScan(0x4B, Modifier::kCtrl, 0), 0x7300);
  EXPECT_EQ(KeyForScan(0x2D, Modifier::kAlt, 'x'), 0x2D00);
  // A German keyboard's Z sits where the US keyboard has Y.
  EXPECT_EQ(KeyForScan(0x15, Modifier::kCtrl, 'z'), 0x151A);
  EXPECT_EQ(KeyForScan(0x02, Modifier::kAlt, 0), 0x7800);
  EXPECT_FALSE(KeyForScan(0x1E, Modifier::kNone, 'a').has_value());  // typed as text
}

}  // namespace
}  // namespace host
