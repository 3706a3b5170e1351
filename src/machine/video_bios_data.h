// The video fields of the BIOS data area (segment 40h), by offset.
#pragma once

#include <cstdint>

namespace machine::bda {

constexpr uint16_t kVideoMode = 0x49;
constexpr uint16_t kColumns = 0x4A;          // word
constexpr uint16_t kPageSize = 0x4C;         // word, bytes
constexpr uint16_t kPageStart = 0x4E;        // word, bytes
constexpr uint16_t kCursorPositions = 0x50;  // 8 words: low column, high row
constexpr uint16_t kCursorShape = 0x60;      // word: low end line, high start line
constexpr uint16_t kActivePage = 0x62;
constexpr uint16_t kCrtcBase = 0x63;     // word
constexpr uint16_t kModeControl = 0x65;  // the CGA mode register's value
constexpr uint16_t kCgaPalette = 0x66;
constexpr uint16_t kRowsMinusOne = 0x84;
constexpr uint16_t kCharHeight = 0x85;  // word
constexpr uint16_t kVideoControl =
    0x87;  // bit 7 no clear, bits 6-5 memory, bit 0 no cursor emulation
constexpr uint16_t kSwitches = 0x88;
constexpr uint16_t kModeSetOptions = 0x89;  // bit 1 grey summing, bit 3 no default palette
constexpr uint16_t kDisplayCombination = 0x8A;

}  // namespace machine::bda
