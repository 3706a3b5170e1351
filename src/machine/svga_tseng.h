// Tseng Labs chips: the ET3000 and ET4000 with their segment select
// register at 3CDh, and the ET4000's extension key and CRTC line offset.
#pragma once

#include "machine/svga_chip.h"

namespace machine {

class TsengEt3000 : public SvgaChip {
 public:
  explicit TsengEt3000(Machine& machine);

 protected:
  bool ExtOut(uint16_t port, uint8_t value) override;
  std::optional<uint8_t> ExtIn(uint16_t port) override;
  void OnModeSet() override;

 private:
  void Decode();
  uint8_t segmentSelect_ = 0x40;
};

class TsengEt4000 : public SvgaChip {
 public:
  explicit TsengEt4000(Machine& machine);

 protected:
  TsengEt4000(Machine& machine, uint32_t videoMemoryBytes, std::vector<ChipMode> modes);
  bool ExtOut(uint16_t port, uint8_t value) override;
  std::optional<uint8_t> ExtIn(uint16_t port) override;
  void OnModeSet() override;
  // Packed modes show lines of (CRTC 13h + 256 x bit 7 of CRTC 3Fh) x 8 bytes.
  uint32_t DisplayPitch() const override;
  // The bank bits above the segment select register (the W32's 3CBh).
  virtual uint32_t HighBankBits(bool read) const { return 0; }
  void Decode();

  uint8_t segmentSelect_ = 0;

 private:
  bool KeyOpen() const { return herculesCompat_ == 0x03 && modeControl_ == 0xA0; }
  uint8_t herculesCompat_ = 0;    // 3BFh
  uint8_t modeControl_ = 0;       // 3D8h (3B8h in mono)
  uint8_t crtcOffset_ = 0;        // CRTC 13h
  uint8_t crtcOverflowHigh_ = 0;  // CRTC 3Fh
};

// The ET4000 mode table, shared by the boards built on the chip.
std::vector<ChipMode> Et4000Modes();

}  // namespace machine
