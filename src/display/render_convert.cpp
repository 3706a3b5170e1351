#include "display/render_convert.h"

#include <array>
#include <bit>
#include <cstring>

#include "display/render_dither.h"

namespace display {

namespace {

// The cube index bits each component value gives at each dither position,
// in place, so that a row of RGB pixels takes three table reads per pixel
// and their OR. A position's three tables lie together: red, green, blue.
struct CubeTables {
  uint8_t levels[16][3 * 256];
  CubeTables() {
    for (int p = 0; p < 16; ++p) {
      for (int v = 0; v < 256; ++v) {
        const uint8_t c = static_cast<uint8_t>(v);
        levels[p][v] = DitherCube332(c, 0, 0, p & 3, p >> 2) & 0xE0;
        levels[p][256 + v] = DitherCube332(0, c, 0, p & 3, p >> 2) & 0x1C;
        levels[p][512 + v] = DitherCube332(0, 0, c, p & 3, p >> 2) & 0x03;
      }
    }
  }
};

const CubeTables& Cube() {
  static const CubeTables tables;
  return tables;
}

// RGB pixels to cube indices. Pixels four apart share a dither position, so
// the row goes in groups of four with the four positions' tables at hand.
void RgbRowToCube(int x, int y, int32_t count, const uint8_t* __restrict row,
                  uint8_t* __restrict out) {
  const CubeTables& cube = Cube();
  const uint8_t* levels[4];
  for (int k = 0; k < 4; ++k) levels[k] = cube.levels[DitherPosition(x + k, y)];
  auto index = [](const uint8_t* t, const uint8_t* c) {
    return static_cast<uint8_t>(t[c[0]] | t[256 + c[1]] | t[512 + c[2]]);
  };
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const uint8_t* c = row + 3 * i;
    out[i] = index(levels[0], c);
    out[i + 1] = index(levels[1], c + 3);
    out[i + 2] = index(levels[2], c + 6);
    out[i + 3] = index(levels[3], c + 9);
  }
  for (; i < count; ++i) out[i] = index(levels[i & 3], row + 3 * i);
}

// RGB to BGR, two pixels per 64-bit word where the row goes on far enough:
// the word's last two bytes are the next pair's first, written again then.
void SwapRedBlue(int32_t count, const uint8_t* __restrict row, uint8_t* __restrict out) {
  int32_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 3 <= count; i += 2) {
      uint64_t v;
      std::memcpy(&v, row + 3 * i, 8);
      v = (v & 0xFFFF00FF0000FF00u) | ((v >> 16) & 0x00000000FF0000FFu) |
          ((v << 16) & 0x0000FF0000FF0000u);
      std::memcpy(out + 3 * i, &v, 8);
    }
  }
  for (; i < count; ++i) {
    out[3 * i] = row[3 * i + 2];
    out[3 * i + 1] = row[3 * i + 1];
    out[3 * i + 2] = row[3 * i];
  }
}

// The palette index of pixel i of a 1-, 4- or 8-bit row.
inline uint8_t IndexOf(const uint8_t* row, int imageBits, int32_t i) {
  switch (imageBits) {
    case 1:
      return (row[i >> 3] >> (7 - (i & 7))) & 1;
    case 4:
      return (i & 1) ? row[i >> 1] & 0x0F : row[i >> 1] >> 4;
    default:
      return row[i];
  }
}

// Packs count pixels, first in bit 7; white(i) decides each bit.
template <typename White>
int32_t PackBits(int32_t count, uint8_t* out, White white) {
  const int32_t bytes = (count + 7) / 8;
  std::memset(out, 0, bytes);
  for (int32_t i = 0; i < count; ++i) {
    if (white(i)) out[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
  }
  return bytes;
}

// Packs count pixels two per byte, first in the high nibble.
template <typename Index>
int32_t PackNibbles(int32_t count, uint8_t* out, Index index) {
  const int32_t bytes = (count + 1) / 2;
  for (int32_t i = 0; i + 1 < count; i += 2) {
    out[i >> 1] = static_cast<uint8_t>((index(i) << 4) | index(i + 1));
  }
  if (count & 1) out[count >> 1] = static_cast<uint8_t>(index(count - 1) << 4);
  return bytes;
}

// Writes count pixels of a deep screen (15, 16 or 24 bits) from colour(i),
// which yields a pointer to R, G, B.
template <typename Colour>
int32_t PackDeep(const RowConversion& how, int x, int y, int32_t count, uint8_t* out,
                 Colour colour) {
  if (how.screenBits == 24) {
    const int red = how.blueFirst ? 2 : 0;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* c = colour(i);
      out[3 * i + red] = c[0];
      out[3 * i + 1] = c[1];
      out[3 * i + 2 - red] = c[2];
    }
    return 3 * count;
  }
  const bool sixteen = how.screenBits == 16;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* c = colour(i);
    const uint16_t w = sixteen ? DitherPack16(c[0], c[1], c[2], x + i, y)
                               : DitherPack15(c[0], c[1], c[2], x + i, y);
    out[2 * i] = static_cast<uint8_t>(w);
    out[2 * i + 1] = static_cast<uint8_t>(w >> 8);
  }
  return 2 * count;
}

ConvertedRow ConvertIndexedRow(const RowConversion& how, int x, int y, int32_t count,
                               const uint8_t* row, uint8_t* out) {
  const int bits = how.imageBits;
  const uint8_t* palette = how.conversionPalette;
  auto colour = [&](int32_t i) { return palette + 3 * IndexOf(row, bits, i); };
  switch (how.screenBits) {
    case 1:
      if (bits == 1) return {RowForm::kBits, row, (count + 7) / 8};
      return {RowForm::kBits, out, PackBits(count, out, [&](int32_t i) {
                const uint8_t* c = colour(i);
                return DitherBlackWhite(c[0], c[1], c[2], x + i, y);
              })};
    case 4:
      if (bits == 1) return {RowForm::kBits, row, (count + 7) / 8};
      if (bits == 4) return {RowForm::kNibbles, row, (count + 1) / 2};
      return {RowForm::kNibbles, out, PackNibbles(count, out, [&](int32_t i) {
                const uint8_t* c = colour(i);
                return DitherEightColours(c[0], c[1], c[2], x + i, y);
              })};
    case 8: {
      if (bits == 8) return {RowForm::kPacked, row, count};
      int32_t i = 0;
      if (how.expansion) {
        // Whole source bytes through the expansion table.
        const int perByte = bits == 1 ? 8 : 2;
        const int32_t whole = count / perByte;
        for (int32_t b = 0; b < whole; ++b) {
          std::memcpy(out + b * perByte, how.expansion + 8 * row[b], perByte);
        }
        i = whole * perByte;
      }
      for (; i < count; ++i) out[i] = IndexOf(row, bits, i);
      return {RowForm::kPacked, out, count};
    }
    default:
      return {RowForm::kPacked, out, PackDeep(how, x, y, count, out, colour)};
  }
}

ConvertedRow ConvertRgbRow(const RowConversion& how, int x, int y, int32_t count,
                           const uint8_t* row, uint8_t* out) {
  auto colour = [&](int32_t i) { return row + 3 * i; };
  switch (how.screenBits) {
    case 1:
      return {RowForm::kBits, out, PackBits(count, out, [&](int32_t i) {
                const uint8_t* c = colour(i);
                return DitherBlackWhite(c[0], c[1], c[2], x + i, y);
              })};
    case 4:
      return {RowForm::kNibbles, out, PackNibbles(count, out, [&](int32_t i) {
                const uint8_t* c = colour(i);
                return DitherEightColours(c[0], c[1], c[2], x + i, y);
              })};
    case 8:
      RgbRowToCube(x, y, count, row, out);
      return {RowForm::kPacked, out, count};
    case 24:
      if (!how.blueFirst) return {RowForm::kPacked, row, 3 * count};
      SwapRedBlue(count, row, out);
      return {RowForm::kPacked, out, 3 * count};
    default:
      return {RowForm::kPacked, out, PackDeep(how, x, y, count, out, colour)};
  }
}

}  // namespace

void BuildExpansionTable(int imageBits, uint8_t table[2048]) {
  for (int b = 0; b < 256; ++b) {
    uint8_t* entry = table + 8 * b;
    std::memset(entry, 0, 8);
    if (imageBits == 1) {
      for (int k = 0; k < 8; ++k) entry[k] = (b >> (7 - k)) & 1;
    } else {
      entry[0] = static_cast<uint8_t>(b >> 4);
      entry[1] = static_cast<uint8_t>(b & 0x0F);
    }
  }
}

ConvertedRow ConvertImageRow(const RowConversion& how, int x, int y, int32_t count,
                             const uint8_t* row, uint8_t* out) {
  if (count <= 0) return {RowForm::kPacked, out, 0};
  if (how.imageBits == 24) return ConvertRgbRow(how, x, y, count, row, out);
  return ConvertIndexedRow(how, x, y, count, row, out);
}

}  // namespace display
