// Video Seven VGA: extended sequencer registers 80h-FFh behind the unlock
// in sequencer index 06h, 64 KB banks from sequencer F9h bit 0, the page
// bit 5 of the miscellaneous output register and sequencer F6h, and the
// BIOS calls 6F00h (identify), 6F04h (mode query) and 6F05h (mode set).
#pragma once

#include "machine/svga_chip.h"

namespace machine {

class VideoSeven : public SvgaChip {
 public:
  explicit VideoSeven(Machine& machine);

 protected:
  bool ExtOut(uint16_t port, uint8_t value) override;
  std::optional<uint8_t> ExtIn(uint16_t port) override;
  bool ChipInt10(Registers& regs) override;
  void OnModeSet() override;

 private:
  void Decode();
  bool unlocked_ = false;
  uint8_t bankBit0_ = 0;  // F9h
  uint8_t bankHigh_ = 0;  // F6h
  uint8_t compat_ = 0;    // FCh: bit 2 lets the page bits bank outside chain-4
};

}  // namespace machine
