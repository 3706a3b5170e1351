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

// Widening a 5- or 6-bit field only copies bits, so a 16-bit pixel's colour
// is the OR of what its low byte and its high byte contribute.
struct DirectTables {
  std::array<uint32_t, 256> low, high;
};

template <bool k565>
DirectTables MakeDirectTables() {
  DirectTables t{};
  auto colour = [](uint32_t v) {
    uint32_t r = k565 ? (v >> 11) : ((v >> 10) & 0x1F);
    uint32_t g = k565 ? ((v >> 5) & 0x3F) : ((v >> 5) & 0x1F);
    uint32_t b = v & 0x1F;
    r = (r << 3) | (r >> 2);
    g = k565 ? ((g << 2) | (g >> 4)) : ((g << 3) | (g >> 2));
    b = (b << 3) | (b >> 2);
    return Rgb(r, g, b);
  };
  for (uint32_t v = 0; v < 256; ++v) {
    t.low[v] = colour(v);
    t.high[v] = colour(v << 8);
  }
  return t;
}

template <bool k565>
void Row16(const uint8_t* src, int width, uint32_t* out) {
  static const DirectTables t = MakeDirectTables<k565>();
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

void Row8(const uint8_t* src, int width, const ColourTable256& palette, uint32_t* out) {
  for (int x = 0; x < width; ++x) out[x] = palette[src[x]];
}

void ConvertRow(const uint8_t* src, int width, PixelFormat format, const ColourTable256& palette,
                uint32_t* out) {
  switch (format) {
    case PixelFormat::kRgb555:
      Row16<false>(src, width, out);
      break;
    case PixelFormat::kRgb565:
      Row16<true>(src, width, out);
      break;
    case PixelFormat::kRgb24:
      Row24<false>(src, width, out);
      break;
    case PixelFormat::kBgr24:
      Row24<true>(src, width, out);
      break;
    default:
      Row8(src, width, palette, out);
      break;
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

void ConvertPacked(const uint8_t* vram, size_t vramBytes, size_t start, size_t pitch, int width,
                   int height, PixelFormat format, const ColourTable256& palette, uint32_t* out) {
  const size_t rowBytes = static_cast<size_t>(width) * BytesPerPixel(format);
  for (int y = 0; y < height; ++y) {
    uint32_t* dst = out + static_cast<size_t>(y) * static_cast<size_t>(width);
    size_t at = start + static_cast<size_t>(y) * pitch;
    if (at < vramBytes && rowBytes <= vramBytes - at) {
      ConvertRow(vram + at, width, format, palette, dst);
      continue;
    }
    // A row that runs past the end of memory: what is there, then black.
    std::fill(dst, dst + width, 0u);
    if (at >= vramBytes) continue;
    int bpp = BytesPerPixel(format);
    int whole = static_cast<int>((vramBytes - at) / static_cast<size_t>(bpp));
    ConvertRow(vram + at, whole, format, palette, dst);
  }
}

void ConvertPlanar(const uint8_t* const planes[4], size_t stride, size_t planeBytes, size_t start,
                   size_t pitch, int width, int height, const std::array<uint32_t, 16>& colours,
                   uint32_t* out) {
  const PlaneSpread& s = Spread();
  // Two pixels at a time: a byte of two colour indexes gives two colours.
  std::array<uint64_t, 256> pair;
  for (size_t v = 0; v < 256; ++v) {
    pair[v] = colours[v & 15] | (static_cast<uint64_t>(colours[v >> 4]) << 32);
  }
  const int groups = (width + 7) / 8;
  uint32_t tail[8];
  for (int y = 0; y < height; ++y) {
    uint32_t* dst = out + static_cast<size_t>(y) * static_cast<size_t>(width);
    size_t row = start + static_cast<size_t>(y) * pitch;
    for (int g = 0; g < groups; ++g) {
      size_t i = row + static_cast<size_t>(g);
      uint32_t idx = 0;
      if (i < planeBytes) {
        size_t o = i * stride;
        idx = s.t[0][planes[0][o]] | s.t[1][planes[1][o]] | s.t[2][planes[2][o]] |
              s.t[3][planes[3][o]];
      }
      int x0 = g * 8;
      uint32_t* d = x0 + 8 <= width ? dst + x0 : tail;
      uint64_t c[4] = {pair[idx & 0xFF], pair[(idx >> 8) & 0xFF], pair[(idx >> 16) & 0xFF],
                       pair[idx >> 24]};
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(d, c, sizeof c);
      } else {
        for (int k = 0; k < 8; ++k) d[k] = colours[(idx >> (4 * k)) & 15];
      }
      if (d == tail)
        std::memcpy(dst + x0, tail, sizeof(uint32_t) * static_cast<size_t>(width - x0));
    }
  }
}

}  // namespace machine
