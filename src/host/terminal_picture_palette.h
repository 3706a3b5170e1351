// Colour registers for a picture with more colours than a sixel terminal
// holds: a palette cut from the picture's own colours, and an ordered dither
// onto it.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/frame.h"

namespace host {

class AdaptivePalette {
 public:
  // At most `colours` colours (1..256) by median cut of the picture's
  // colours at 5 bits a channel, each the mean of the pixels it stands for.
  AdaptivePalette(const machine::Frame& picture, int colours);

  const std::vector<uint32_t>& Colours() const { return colours_; }
  // Adds a colour (when there is room) and gives its index.
  int Add(uint32_t rgb);

  // The register for the pixel at x, y: its colour moved by an 8x8 ordered
  // dither threshold, then the nearest palette colour. The same pixel at
  // the same place always gets the same register, so a picture that does
  // not change does not flicker.
  uint8_t Index(uint32_t rgb, int x, int y) const;

 private:
  static constexpr int kBins = 1 << 15;
  uint8_t NearestToBin(int bin) const;

  std::vector<uint32_t> colours_;
  int spread_ = 0;                        // of the dither, in channel steps
  mutable std::vector<int16_t> nearest_;  // per 15-bit bin, -1 until asked
};

}  // namespace host
