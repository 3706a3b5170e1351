#include "formats/tiff_pixels.h"

#include <array>

namespace formats {
namespace {

constexpr std::array<uint8_t, 256> MakeReversedBytes() {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    int r = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if (b & (1 << bit)) r |= 0x80 >> bit;
    }
    t[b] = static_cast<uint8_t>(r);
  }
  return t;
}
constexpr auto kReversed = MakeReversedBytes();

uint8_t Ink(int colour, int black) {
  int v = 255 - (colour + black - (colour * black) / 256);
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

void ReverseBits(uint8_t* buffer, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) buffer[i] = kReversed[buffer[i]];
}

void CmykToRgb(const uint8_t* source, uint8_t* target, uint32_t pixels) {
  // Forward order is safe in place: pixel i is read at 4i before anything
  // is written at 3i.. 3i+2 < 4i+4.
  for (uint32_t i = 0; i < pixels; ++i) {
    int c = source[4 * i], m = source[4 * i + 1], y = source[4 * i + 2], k = source[4 * i + 3];
    target[3 * i] = Ink(c, k);
    target[3 * i + 1] = Ink(m, k);
    target[3 * i + 2] = Ink(y, k);
  }
}

}  // namespace formats
