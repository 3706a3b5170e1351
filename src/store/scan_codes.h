// The keys as the keyboard BIOS hands them to the program: the scan codes
// of the extended keys (a zero character, then the code) and the few
// control characters the loops compare with. One list for every key loop,
// so that a number in a loop always names the same key.
#pragma once

#include <cstdint>

namespace store::scan {

inline constexpr uint8_t kAltR = 19;
inline constexpr uint8_t kAltT = 20;
inline constexpr uint8_t kAltA = 30;
inline constexpr uint8_t kAltD = 32;
inline constexpr uint8_t kAltH = 35;
inline constexpr uint8_t kAltB = 48;
inline constexpr uint8_t kAltM = 50;

inline constexpr uint8_t kF1 = 59;
inline constexpr uint8_t kF2 = 60;
inline constexpr uint8_t kF3 = 61;
inline constexpr uint8_t kF4 = 62;
inline constexpr uint8_t kF5 = 63;
inline constexpr uint8_t kF6 = 64;
inline constexpr uint8_t kF7 = 65;
inline constexpr uint8_t kF8 = 66;
inline constexpr uint8_t kF9 = 67;
inline constexpr uint8_t kF10 = 68;

inline constexpr uint8_t kHome = 71;  // Pos1
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPgUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPgDn = 81;
inline constexpr uint8_t kIns = 82;
inline constexpr uint8_t kDel = 83;

inline constexpr uint8_t kAltF1 = 104;
inline constexpr uint8_t kAltF2 = 105;
inline constexpr uint8_t kAltF3 = 106;
inline constexpr uint8_t kAltF4 = 107;
inline constexpr uint8_t kAltF5 = 108;

inline constexpr uint8_t kCtrlLeft = 115;
inline constexpr uint8_t kCtrlRight = 116;
inline constexpr uint8_t kCtrlPgDn = 118;
// Alt-1 ... Alt-9 are kAlt1 + 0 ... kAlt1 + 8; Alt-0 follows them.
inline constexpr uint8_t kAlt1 = 120;
inline constexpr uint8_t kAlt9 = 128;
inline constexpr uint8_t kAlt0 = 129;
inline constexpr uint8_t kAltMinus = 130;  // Alt with the key right of 0
inline constexpr uint8_t kCtrlPgUp = 132;
// Enhanced-keyboard codes: int 16h function 00h drops them, 10h hands them on.
inline constexpr uint8_t kCtrlUp = 141;
inline constexpr uint8_t kCtrlDown = 145;

}  // namespace store::scan

namespace store::chr {

inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;

}  // namespace store::chr
