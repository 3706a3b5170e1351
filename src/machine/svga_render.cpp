#include "machine/svga_render.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace machine {
namespace {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// A 5-5-5 or 5-6-5 word as 0xRRGGBB, each field widened by repeating its
// top bits below it. The fields are worked out in 16 bits (green and blue
// in the low half of the pixel, red in the high half) with shifts and masks
// only, so that the row loop runs on vector registers.
template <bool k565>
uint32_t Colour16(uint16_t v) {
  uint16_t red, green;
  if constexpr (k565) {
    red = static_cast<uint16_t>(((v >> 8) & 0xF8) | (v >> 13));
    green = static_cast<uint16_t>(((v >> 3) & 0xFC) | ((v >> 9) & 0x03));
  } else {
    red = static_cast<uint16_t>(((v >> 7) & 0xF8) | ((v >> 12) & 0x07));
    green = static_cast<uint16_t>(((v >> 2) & 0xF8) | ((v >> 7) & 0x07));
  }
  const uint16_t blue = static_cast<uint16_t>(((v << 3) & 0xF8) | ((v >> 2) & 0x07));
  const uint16_t low = static_cast<uint16_t>((green << 8) | blue);
  return static_cast<uint32_t>(red) << 16 | low;
}

template <bool k565>
void Row16(const uint8_t* __restrict src, int width, uint32_t* __restrict out) {
  for (int x = 0; x < width; ++x) {
    uint16_t w;
    std::memcpy(&w, src + 2 * x, 2);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap16(w);
    out[x] = Colour16<k565>(w);
  }
}

template <bool kBlueFirst>
void Row24(const uint8_t* __restrict src, int width, uint32_t* __restrict out) {
  auto colour = [](uint32_t bytes) {  // the pixel's three bytes, first lowest
    bytes &= 0xFFFFFF;
    return kBlueFirst ? bytes : __builtin_bswap32(bytes) >> 8;
  };
  // Two pixels per eight bytes read while the row goes on that far; the
  // rest byte by byte, so that nothing past the row's end is read.
  int x = 0;
  for (; x + 3 <= width; x += 2) {
    const uint64_t v = Load64(src + 3 * x);
    out[x] = colour(static_cast<uint32_t>(v));
    out[x + 1] = colour(static_cast<uint32_t>(v >> 24));
  }
  for (; x < width; ++x) {
    const uint8_t* p = src + 3 * x;
    out[x] = kBlueFirst ? Rgb(p[2], p[1], p[0]) : Rgb(p[0], p[1], p[2]);
  }
}

// Spreads the 8 bits of a plane byte to bit `plane` of 8 nibbles, the
// leftmost pixel in the lowest nibble.
struct PlaneSpread {
  std::array<std::array<uint32_t, 256>, 4> t{};
};

const PlaneSpread& Spread() {
  static const PlaneSpread s = [] {
    PlaneSpread p;
    for (int plane = 0; plane < 4; ++plane) {
      for (int v = 0; v < 256; ++v) {
        uint32_t e = 0;
        for (int k = 0; k < 8; ++k) {
          if (v & (0x80 >> k)) e |= 1u << (4 * k + plane);
        }
        p.t[static_cast<size_t>(plane)][static_cast<size_t>(v)] = e;
      }
    }
    return p;
  }();
  return s;
}

}  // namespace

void ConvertRow8(const uint8_t* src, int width, const std::array<uint32_t, 256>& palette,
                 uint32_t* out) {
  for (int x = 0; x < width; ++x) out[x] = palette[src[x]];
}

void ConvertRow555(const uint8_t* src, int width, uint32_t* out) { Row16<false>(src, width, out); }
void ConvertRow565(const uint8_t* src, int width, uint32_t* out) { Row16<true>(src, width, out); }
void ConvertRowRgb24(const uint8_t* src, int width, uint32_t* out) {
  Row24<false>(src, width, out);
}
void ConvertRowBgr24(const uint8_t* src, int width, uint32_t* out) { Row24<true>(src, width, out); }

PlanarColours::PlanarColours(const std::array<uint32_t, 16>& colours) : single(colours) {
  for (size_t v = 0; v < 256; ++v) {
    pair[v] = colours[v & 15] | (static_cast<uint64_t>(colours[v >> 4]) << 32);
  }
}

void ConvertPlanarRow(const uint8_t* src, int width, const PlanarColours& colours, uint32_t* out) {
  const PlaneSpread& s = Spread();
  const int groups = (width + 7) / 8;
  uint32_t tail[8];
  for (int g = 0; g < groups; ++g) {
    const uint8_t* p = src + 4 * g;
    uint32_t idx = s.t[0][p[0]] | s.t[1][p[1]] | s.t[2][p[2]] | s.t[3][p[3]];
    int x0 = g * 8;
    uint32_t* d = x0 + 8 <= width ? out + x0 : tail;
    if constexpr (std::endian::native == std::endian::little) {
      uint64_t c[4] = {colours.pair[idx & 0xFF], colours.pair[(idx >> 8) & 0xFF],
                       colours.pair[(idx >> 16) & 0xFF], colours.pair[idx >> 24]};
      std::memcpy(d, c, sizeof c);
    } else {
      for (int k = 0; k < 8; ++k) d[k] = colours.single[(idx >> (4 * k)) & 15];
    }
    if (d == tail) std::memcpy(out + x0, tail, sizeof(uint32_t) * static_cast<size_t>(width - x0));
  }
}

}  // namespace machine
