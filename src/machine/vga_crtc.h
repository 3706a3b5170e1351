// The VGA CRT controller (3D4h/3D5h, or 3B4h/3B5h with a monochrome misc
// output): display geometry, start address, cursor and the memory address
// mode the display fetches with.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

struct Crtc {
  enum Index : uint8_t {
    kHorizontalTotal = 0x00,
    kHorizontalDisplayEnd = 0x01,
    kOverflow = 0x07,
    kPresetRowScan = 0x08,
    kMaxScanLine = 0x09,
    kCursorStart = 0x0A,
    kCursorEnd = 0x0B,
    kStartAddressHigh = 0x0C,
    kStartAddressLow = 0x0D,
    kCursorLocationHigh = 0x0E,
    kCursorLocationLow = 0x0F,
    kVerticalRetraceEnd = 0x11,
    kVerticalDisplayEnd = 0x12,
    kOffset = 0x13,
    kUnderlineLocation = 0x14,
    kModeControl = 0x17,
    kLineCompare = 0x18,
    kStandardCount = 0x19,
  };

  // How the display's address counter becomes a plane offset.
  enum class AddressMode { kByte, kWord, kDoubleWord };

  uint8_t index = 0;
  std::array<uint8_t, 256> regs{};

  // Registers 00h-07h are write-protected while bit 7 of 11h is set (the
  // line compare bit in 07h stays writable).
  void Write(uint8_t reg, uint8_t value);

  int DisplayedCharacters() const { return regs[kHorizontalDisplayEnd] + 1; }
  int DisplayedLines() const {
    const uint8_t o = regs[kOverflow];
    return (regs[kVerticalDisplayEnd] | ((o & 0x02) << 7) | ((o & 0x40) << 3)) + 1;
  }
  int ScanLinesPerRow() const { return (regs[kMaxScanLine] & 0x1F) + 1; }
  bool DoubleScan() const { return regs[kMaxScanLine] & 0x80; }
  uint32_t StartAddress() const { return (regs[kStartAddressHigh] << 8) | regs[kStartAddressLow]; }
  uint32_t CursorLocation() const {
    return (regs[kCursorLocationHigh] << 8) | regs[kCursorLocationLow];
  }
  bool CursorOff() const { return regs[kCursorStart] & 0x20; }
  int CursorFirstLine() const { return regs[kCursorStart] & 0x1F; }
  int CursorLastLine() const { return regs[kCursorEnd] & 0x1F; }
  int UnderlineLine() const { return regs[kUnderlineLocation] & 0x1F; }
  // Address counter steps from one character row (or scan line) to the next.
  uint32_t RowStride() const { return regs[kOffset] * 2u; }
  AddressMode Addressing() const {
    if (regs[kUnderlineLocation] & 0x40) return AddressMode::kDoubleWord;
    return (regs[kModeControl] & 0x40) ? AddressMode::kByte : AddressMode::kWord;
  }
};

}  // namespace machine
