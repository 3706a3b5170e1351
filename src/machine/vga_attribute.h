// The VGA attribute controller (3C0h index/data with its flip-flop, 3C1h
// data read): the 16 palette registers that map a pixel or text colour to
// a DAC index, mode control, overscan, colour plane enable, panning and
// colour select.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

class AttributeController {
 public:
  enum Index : uint8_t {
    kPalette0 = 0x00,
    kModeControl = 0x10,
    kOverscan = 0x11,
    kColourPlaneEnable = 0x12,
    kHorizontalPanning = 0x13,
    kColourSelect = 0x14,
    kCount = 0x15,
  };
  static constexpr uint8_t kPaletteAddressSource = 0x20;

  std::array<uint8_t, kCount> regs{};

  // A write to 3C0h: the index or the data, by the flip-flop.
  void Write(uint8_t value);
  uint8_t ReadIndex() const { return index_; }
  uint8_t ReadData() const { return (index_ & 0x1F) < kCount ? regs[index_ & 0x1F] : 0; }
  // Input status 1 reads put the flip-flop back to the index.
  void ResetFlipFlop() { expectData_ = false; }
  // While PAS is clear the palette feeds nothing and the screen shows the
  // overscan colour.
  bool PaletteEnabled() const { return index_ & kPaletteAddressSource; }

  bool Graphics() const { return regs[kModeControl] & 0x01; }
  bool Monochrome() const { return regs[kModeControl] & 0x02; }
  bool LineGraphics() const { return regs[kModeControl] & 0x04; }
  bool Blink() const { return regs[kModeControl] & 0x08; }
  uint8_t PlaneEnable() const { return regs[kColourPlaneEnable] & 0x0F; }

  // The DAC index for a 4-bit colour through the palette and colour select.
  uint8_t DacIndex(uint8_t colour) const {
    uint8_t p = regs[colour & 0x0F] & 0x3F;
    uint8_t select = regs[kColourSelect];
    if (regs[kModeControl] & 0x80) p = static_cast<uint8_t>((p & 0x0F) | ((select & 0x03) << 4));
    return static_cast<uint8_t>(p | ((select & 0x0C) << 4));
  }

 private:
  uint8_t index_ = 0;
  bool expectData_ = false;
};

}  // namespace machine
