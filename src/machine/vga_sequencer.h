// The VGA sequencer (3C4h index, 3C5h data): clocking, the map mask that
// enables planes for CPU writes, the character map select of text mode and
// the memory mode (chain-4, odd/even).
#pragma once

#include <array>
#include <cstdint>

namespace machine {

struct Sequencer {
  enum Index : uint8_t {
    kReset = 0x00,
    kClockingMode = 0x01,
    kMapMask = 0x02,
    kCharMapSelect = 0x03,
    kMemoryMode = 0x04,
    kStandardCount = 0x05,
  };

  uint8_t index = 0;
  // The standard registers 00h-04h; Super-VGA chips keep their extended
  // registers in the same file.
  std::array<uint8_t, 256> regs{};

  bool EightDotCharacters() const { return regs[kClockingMode] & 0x01; }
  bool ScreenOff() const { return regs[kClockingMode] & 0x20; }
  uint8_t MapMask() const { return regs[kMapMask] & 0x0F; }
  bool ChainFour() const { return regs[kMemoryMode] & 0x08; }
  // Odd/even addressing of CPU writes (memory mode bit 2 clear).
  bool OddEvenWrites() const { return !(regs[kMemoryMode] & 0x04); }

  // Offset in plane 2 of the font used for characters whose attribute bit 3
  // is clear (map bits 1-0 and 4) or set (map bits 3-2 and 5).
  uint32_t FontOffset(bool attributeBit3) const {
    static constexpr std::array<uint32_t, 8> kBlockOffset = {0x0000, 0x4000, 0x8000, 0xC000,
                                                             0x2000, 0x6000, 0xA000, 0xE000};
    uint8_t v = regs[kCharMapSelect];
    unsigned block = attributeBit3 ? (((v >> 2) & 3) | ((v >> 3) & 4)) : ((v & 3) | ((v >> 2) & 4));
    return kBlockOffset[block];
  }
};

}  // namespace machine
