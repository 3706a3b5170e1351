// The HiColor and TrueColor boards built on the Tseng ET4000 and W32: a
// Sierra-type DAC that shows 15-, 16- or 24-bit pixels, and the BIOS calls
// that set those modes (10F0h-10F2h, and 10E0h on the SpeedStar 24).
#pragma once

#include "machine/svga_tseng.h"

namespace machine {

enum class HiColorBoard : uint8_t {
  kEt4000HiColor,  // 15-bit modes through 10F0h
  kSpeedStar24,    // and 24-bit (red first) through 10E0h
  kGenoa7900,      // and 24-bit (blue first) as 10F0h mode 3Eh
  kMegaEva,        // and 24-bit (blue first) through 10F0h BL = FFh, BH = mode
  kW32,            // the ET4000/W32: 15 and 16 bits, 24 bits as the MegaEva
};

class TsengHiColor : public TsengEt4000 {
 public:
  TsengHiColor(Machine& machine, HiColorBoard board);

 protected:
  TsengHiColor(Machine& machine, HiColorBoard board, uint32_t videoMemoryBytes,
               std::vector<ChipMode> modes);
  bool ChipInt10(Registers& regs) override;

 private:
  bool SetDirect(const ChipMode* mode, Registers& regs);
  HiColorBoard board_;
};

// The ET4000/W32: the HiColor BIOS above and bank bits 5-4 in 3CBh (write
// bank in bits 1-0, read bank in bits 5-4).
class TsengW32 : public TsengHiColor {
 public:
  explicit TsengW32(Machine& machine);

 protected:
  bool ExtOut(uint16_t port, uint8_t value) override;
  std::optional<uint8_t> ExtIn(uint16_t port) override;
  void OnModeSet() override;
  uint32_t HighBankBits(bool read) const override;

 private:
  uint8_t extendedSegment_ = 0;
};

}  // namespace machine
