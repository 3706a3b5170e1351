#include "machine/vga_attribute.h"

namespace machine {

void AttributeController::Write(uint8_t value) {
  if (!expectData_) {
    index_ = value & 0x3F;
  } else {
    uint8_t reg = index_ & 0x1F;
    // The palette registers take writes only while the display does not use
    // them (PAS clear).
    bool paletteLocked = reg < kModeControl && PaletteEnabled();
    if (reg < kCount && !paletteLocked) regs[reg] = value;
  }
  expectData_ = !expectData_;
}

}  // namespace machine
