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

void DropExtraSamples(uint8_t* row, uint32_t pixels, uint32_t bits, uint32_t samples,
                      uint32_t kept) {
  if (bits == 8) {
    // Forward in place: pixel i's samples are read at or after where they go.
    for (uint32_t i = 0; i < pixels; ++i) {
      for (uint32_t s = 0; s < kept; ++s) row[i * kept + s] = row[i * samples + s];
    }
    return;
  }
  const uint32_t keptBits = kept * bits;
  const uint32_t pixelBits = samples * bits;
  uint64_t out = 0;  // bit position written next, at or behind the one read
  for (uint32_t i = 0; i < pixels; ++i) {
    uint64_t in = uint64_t{i} * pixelBits;
    for (uint32_t b = 0; b < keptBits; ++b, ++in, ++out) {
      const bool set = (row[in >> 3] >> (7 - (in & 7))) & 1;
      uint8_t& o = row[out >> 3];
      const uint8_t mask = static_cast<uint8_t>(0x80 >> (out & 7));
      o = set ? static_cast<uint8_t>(o | mask) : static_cast<uint8_t>(o & ~mask);
    }
  }
  if ((out & 7) != 0) row[out >> 3] &= static_cast<uint8_t>(0xFF00 >> (out & 7));
}

}  // namespace formats
