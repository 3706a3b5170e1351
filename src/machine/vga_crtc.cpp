/*
 * Filters CRTC register writes by the lock bit of 11h, which stays writable so that the lock can
 * be lifted.
 */
#include "machine/vga_crtc.h"

namespace machine {

void Crtc::Write(uint8_t reg, uint8_t value) {
  const bool protect = regs[kVerticalRetraceEnd] & 0x80;
  if (protect && reg < kOverflow) return;
  if (protect && reg == kOverflow) {
    regs[kOverflow] = static_cast<uint8_t>((regs[kOverflow] & ~0x10) | (value & 0x10));
    return;
  }
  regs[reg] = value;
}

}  // namespace machine
