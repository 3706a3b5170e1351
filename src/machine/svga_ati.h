// ATI VGA Wonder (28800) and VGA Wonder XL: extended registers at 1CEh
// (index) and 1CFh (data), the bank in register B2h, and the ROM signature
// the BIOS carries at C000:0031h.
#pragma once

#include <array>

#include "machine/svga_chip.h"

namespace machine {

class AtiVgaWonder : public SvgaChip {
 public:
  // xl: the XL board with its 15-bit modes 72h and 73h.
  AtiVgaWonder(Machine& machine, bool xl);

 protected:
  bool ExtOut(uint16_t port, uint8_t value) override;
  std::optional<uint8_t> ExtIn(uint16_t port) override;
  void OnModeSet() override;

 private:
  void Decode();
  uint8_t index_ = 0;
  std::array<uint8_t, 256> ext_{};
};

}  // namespace machine
