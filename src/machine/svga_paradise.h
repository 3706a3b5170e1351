// Paradise / Western Digital: graphics controller 0Fh unlocks (05h) the
// extended registers 09h-0Eh; 09h is the bank in 4 KB units for reading
// and writing (or, with PR1 bit 3, for the upper half of the window while
// 0Ah maps the lower half). The SpeedStar 24X is this chip with a HiColor DAC, whose
// 15- and 24-bit modes are ordinary BIOS mode numbers.
#pragma once

#include "machine/svga_chip.h"

namespace machine {

class Paradise : public SvgaChip {
 public:
  // speedStar24x: the SpeedStar 24X board and its mode table.
  Paradise(Machine& machine, bool speedStar24x);

 protected:
  bool ExtOut(uint16_t port, uint8_t value) override;
  std::optional<uint8_t> ExtIn(uint16_t port) override;
  void OnModeSet() override;
  // With the split window PR0B maps A0000h-A7FFFh and PR0A A8000h-AFFFFh.
  uint32_t DecodeWindow(uint32_t address, uint32_t& offset) const override;

 private:
  bool Split() const { return (control_ & 0x08) != 0; }
  bool Unlocked() const { return (lock_ & 7) == 5; }
  void Decode();
  uint8_t lock_ = 0;     // PR5, graphics controller 0Fh
  uint8_t bank_ = 0;     // PR0A, graphics controller 09h
  uint8_t bankB_ = 0;    // PR0B, graphics controller 0Ah
  uint8_t control_ = 0;  // PR1, graphics controller 0Bh: bit 3 splits the window
};

}  // namespace machine
