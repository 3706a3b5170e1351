// Keys as the IBM PC keyboard BIOS hands them to a program: a word with the
// scan code in the high byte and the code page 437 character in the low
// byte (0 for keys that type no character). Two ways in: the names of key
// scripts ("Esc", "Alt-X", "Ctrl-F1", "Alt-1") and characters, typed on a
// German PC keyboard; and, for the window, a physical key (its IBM scan
// code) with the modifier held.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

using BiosKey = uint16_t;

constexpr BiosKey MakeKey(uint8_t scan, uint8_t character) {
  return static_cast<BiosKey>(scan << 8 | character);
}

// The key a name stands for, case-insensitively: Esc Enter Tab Backspace
// Space Up Down Left Right Home End PgUp PgDn Ins Del F1-F12, each with the
// prefixes Shift-, Ctrl- and Alt- where the BIOS has a code for that
// combination, and Ctrl-/Alt-/Shift- with a letter, Alt- with a digit.
std::optional<BiosKey> NamedKey(std::string_view name);

// The key that types a code page 437 character on a German keyboard.
// Characters no key has (box drawing, Greek, ...) come as Alt plus the
// keypad types them: scan code 0.
BiosKey CharacterKey(uint8_t cp437Character);

enum class Modifier { kNone, kShift, kCtrl, kAlt };

// A physical key (IBM scan code set 1, as the keyboard sends it) that types
// no character of its own, or any key with Ctrl or Alt held: its BIOS word,
// or none when the BIOS gives nothing for it. `letter` is the lower-case
// letter the host's layout puts on the key (for Ctrl-letter), 0 when none.
std::optional<BiosKey> KeyForScan(uint8_t scan, Modifier modifier, char letter);

}  // namespace host
