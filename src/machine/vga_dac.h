// The VGA DAC: 256 colours of three 6-bit components, the write index
// (3C8h), the read index (3C7h), the data port with its R, G, B steps and
// auto-increment (3C9h) and the pixel mask (3C6h).
#pragma once

#include <array>
#include <cstdint>

namespace machine {

class Dac {
 public:
  struct Colour {
    uint8_t r = 0, g = 0, b = 0;  // 0-63
  };

  void SetWriteIndex(uint8_t index);
  void SetReadIndex(uint8_t index);
  uint8_t WriteIndex() const { return writeIndex_; }
  // 3C7h read: 00b after a write index was set, 11b after a read index.
  uint8_t State() const { return reading_ ? 0x03 : 0x00; }
  void WriteData(uint8_t value);
  uint8_t ReadData();
  uint8_t PixelMask() const { return pixelMask_; }
  void SetPixelMask(uint8_t mask) { pixelMask_ = mask; }

  const Colour& Entry(uint8_t index) const { return entries_[index]; }
  void SetEntry(uint8_t index, Colour c);
  // 0xRRGGBB of a pixel value after the pixel mask, 6 bits widened to 8.
  uint32_t Rgb(uint8_t pixel) const { return rgb_[pixel & pixelMask_]; }

 private:
  std::array<Colour, 256> entries_{};
  std::array<uint32_t, 256> rgb_{};
  uint8_t writeIndex_ = 0;
  uint8_t readIndex_ = 0;
  int writeStep_ = 0;
  int readStep_ = 0;
  Colour pending_;
  bool reading_ = false;
  uint8_t pixelMask_ = 0xFF;
};

}  // namespace machine
