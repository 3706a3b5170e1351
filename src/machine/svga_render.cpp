#include "machine/svga_render.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace machine {
namespace {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

template <bool k565>
uint32_t Colour16(uint32_t v) {
  uint32_t r = k565 ? (v >> 11) : ((v >> 10) & 0x1F);
  uint32_t g = k565 ? ((v >> 5) & 0x3F) : ((v >> 5) & 0x1F);
  uint32_t b = v & 0x1F;
  r = (r << 3) | (r >> 2);
  g = k565 ? ((g << 2) | (g >> 4)) : ((g << 3) | (g >> 2));
  b = (b << 3) | (b >> 2);
  return (r << 16) | (g << 8) | b;
}

// Widening a 5- or 6-bit field only copies bits, so a pixel's colour is the
// OR of what its low byte and its high byte give on their own.
struct WordTables {
  std::array<uint32_t, 256> low, high;
};

template <bool k565>
const WordTables& Tables16() {
  static const WordTables t = [] {
    WordTables w{};
    for (uint32_t v = 0; v < 256; ++v) {
      w.low[v] = Colour16<k565>(v);
      w.high[v] = Colour16<k565>(v << 8);
    }
    return w;
  }();
  return t;
}

template <bool k565>
void Row16(const uint8_t* src, int width, uint32_t* out) {
  const WordTables& t = Tables16<k565>();
  for (int x = 0; x < width; ++x) out[x] = t.low[src[2 * x]] | t.high[src[2 * x + 1]];
}

template <bool kBlueFirst>
void Row24(const uint8_t* src, int width, uint32_t* out) {
  // Four bytes are read per pixel; the last pixel may end the memory, so
  // it is read byte by byte.
  int fast = width - 1;
  for (int x = 0; x < fast; ++x) {
    uint32_t v = Load32(src + 3 * x);
    out[x] = kBlueFirst ? (v & 0xFFFFFF) : (__builtin_bswap32(v) >> 8);
  }
  if (width > 0) {
    const uint8_t* p = src + 3 * fast;
    out[fast] = kBlueFirst ? Rgb(p[2], p[1], p[0]) : Rgb(p[0], p[1], p[2]);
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
