// The VGA graphics controller (3CEh index, 3CFh data) and its four latches:
// set/reset, colour compare, data rotate with the ALU, read map select,
// write modes 0-3 and read modes 0-1, the memory map, don't care and the bit
// mask. It works on the four planes of one offset at a time, plane p in
// bits 8p..8p+7 of a 32-bit value.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

class GraphicsController {
 public:
  enum Index : uint8_t {
    kSetReset = 0x00,
    kEnableSetReset = 0x01,
    kColourCompare = 0x02,
    kDataRotate = 0x03,
    kReadMapSelect = 0x04,
    kGraphicsMode = 0x05,
    kMiscellaneous = 0x06,
    kColourDontCare = 0x07,
    kBitMask = 0x08,
    kStandardCount = 0x09,
  };

  // The CPU window the memory map select gives (misc bits 3-2).
  struct WindowRange {
    uint32_t base;
    uint32_t size;
  };

  uint8_t index = 0;
  std::array<uint8_t, 256> regs{};

  uint8_t WriteMode() const { return regs[kGraphicsMode] & 0x03; }
  bool ReadModeCompare() const { return regs[kGraphicsMode] & 0x08; }
  // Host odd/even reads (mode bit 4): address bit 0 picks plane 0/1 or 2/3.
  bool OddEvenReads() const { return regs[kGraphicsMode] & 0x10; }
  bool ShiftRegister256() const { return regs[kGraphicsMode] & 0x40; }
  bool GraphicsMode() const { return regs[kMiscellaneous] & 0x01; }
  uint8_t ReadMap() const { return regs[kReadMapSelect] & 0x03; }
  WindowRange Window() const;
  // Write mode 0 without rotation, set/reset or ALU function and with every
  // bit enabled: each enabled plane receives the CPU byte itself, whatever
  // the latches hold.
  bool WritesBytesUnchanged() const {
    return WriteMode() == 0 && (regs[kDataRotate] & 0x1F) == 0 &&
           (regs[kEnableSetReset] & 0x0F) == 0 && regs[kBitMask] == 0xFF;
  }

  uint32_t Latches() const { return latches_; }

  // A CPU read of the planes at one offset: loads the latches and returns
  // the byte of the read mode (plane readPlane in read mode 0).
  uint8_t Read(uint32_t planes, int readPlane);
  // A CPU write of one byte: the four plane bytes the write mode, rotation,
  // set/reset, ALU and bit mask give. The caller stores the enabled planes.
  uint32_t Write(uint8_t value) const;

 private:
  uint32_t latches_ = 0;
};

}  // namespace machine
