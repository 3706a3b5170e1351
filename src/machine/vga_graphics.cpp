/*
 * Combines CPU bytes with the four planes held in one 32-bit value. Read fills the latches as a
 * side effect and Write draws on them, so the latest read decides what masked bits and ALU
 * functions see. Write itself changes no state.
 */
#include "machine/vga_graphics.h"

namespace machine {

namespace {

constexpr uint32_t Replicate(uint8_t b) { return b * 0x01010101u; }

// Bit p of the nibble becomes plane p's byte, 00h or FFh.
constexpr uint32_t PlaneBits(uint8_t nibble) {
  uint32_t v = 0;
  for (int p = 0; p < 4; ++p) {
    if (nibble & (1u << p)) v |= 0xFFu << (8 * p);
  }
  return v;
}

uint8_t RotateRight(uint8_t v, int count) {
  count &= 7;
  // The & 7 keeps a count of 0 from shifting by 8; both halves are then v itself.
  return static_cast<uint8_t>((v >> count) | (v << ((8 - count) & 7)));
}

}  // namespace

GraphicsController::WindowRange GraphicsController::Window() const {
  switch ((regs[kMiscellaneous] >> 2) & 3) {
    case 0:
      return {0xA0000, 0x20000};
    case 1:
      return {0xA0000, 0x10000};
    case 2:
      return {0xB0000, 0x8000};
    default:
      return {0xB8000, 0x8000};
  }
}

uint8_t GraphicsController::Read(uint32_t planes, int readPlane) {
  latches_ = planes;
  if (!ReadModeCompare()) return static_cast<uint8_t>(planes >> (8 * readPlane));
  // Read mode 1: a bit is 1 where every plane that counts matches the colour.
  uint32_t differs = (planes ^ PlaneBits(regs[kColourCompare])) & PlaneBits(regs[kColourDontCare]);
  // Folds the four plane bytes together, so a mismatch in one plane marks the pixel. With a don't
  // care value of 0 the result is FFh.
  uint8_t any = static_cast<uint8_t>(differs | (differs >> 8) | (differs >> 16) | (differs >> 24));
  return static_cast<uint8_t>(~any);
}

uint32_t GraphicsController::Write(uint8_t value) const {
  const uint8_t rotate = regs[kDataRotate] & 0x07;
  const uint8_t function = (regs[kDataRotate] >> 3) & 0x03;
  const uint32_t setReset = PlaneBits(regs[kSetReset]);
  uint32_t mask = Replicate(regs[kBitMask]);
  uint32_t data;
  switch (WriteMode()) {
    case 0: {
      uint32_t enable = PlaneBits(regs[kEnableSetReset]);
      data = (Replicate(RotateRight(value, rotate)) & ~enable) | (setReset & enable);
      break;
    }
    case 1:
      // The latched bytes go back as they are, past both the ALU and the bit mask.
      return latches_;
    case 2:
      data = PlaneBits(value);
      break;
    default:
      // The rotated CPU byte narrows the bit mask here, while set/reset supplies every plane
      // regardless of its enable bits.
      mask = Replicate(static_cast<uint8_t>(RotateRight(value, rotate) & regs[kBitMask]));
      data = setReset;
      break;
  }
  switch (function) {
    case 1:
      data &= latches_;
      break;
    case 2:
      data |= latches_;
      break;
    case 3:
      data ^= latches_;
      break;
    default:
      break;
  }
  return (data & mask) | (latches_ & ~mask);
}

}  // namespace machine
