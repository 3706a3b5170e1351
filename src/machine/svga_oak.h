// Oak OTI-067/077: extended registers at 3DEh (index) and 3DFh (data);
// index 11h holds the read bank in bits 3-0 and the write bank in bits 7-4.
#pragma once

#include <array>

#include "machine/svga_chip.h"

namespace machine {

class Oak : public SvgaChip {
 public:
  explicit Oak(Machine& machine);

 protected:
  bool ExtOut(uint16_t port, uint8_t value) override;
  std::optional<uint8_t> ExtIn(uint16_t port) override;
  void OnModeSet() override;

 private:
  void Decode();
  uint8_t index_ = 0;
  std::array<uint8_t, 32> ext_{};
};

}  // namespace machine
