// Trident TVGA 8800 and 8900. Writing sequencer index 0Bh selects the old
// register set, reading it the new one (and returns the chip's version).
// In the new set sequencer 0Eh is the 64 KB bank, stored with bit 1
// inverted; graphics controller 0Eh is a separate read bank when bit 0 of
// graphics controller 0Fh is set.
#pragma once

#include "machine/svga_chip.h"

namespace machine {

class Trident : public SvgaChip {
 public:
  // is8900: the 8900 with 1 MB and its 256-colour modes 5Eh and 62h.
  Trident(Machine& machine, bool is8900);

 protected:
  bool ExtOut(uint16_t port, uint8_t value) override;
  std::optional<uint8_t> ExtIn(uint16_t port) override;
  void OnModeSet() override;

 private:
  void Decode();
  bool is8900_;
  bool newMode_ = false;
  uint8_t oldModeControl_ = 0;  // sequencer 0Eh in the old set
  uint8_t writeBank_ = 0;       // sequencer 0Eh in the new set, as stored
  uint8_t readBank_ = 0;        // graphics controller 0Eh, as stored
  uint8_t bankControl_ = 0;     // graphics controller 0Fh
};

}  // namespace machine
