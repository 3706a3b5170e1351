/*
 * Expands packed pixels to one byte each by table lookup, and palette indices to three-byte
 * colours. BuildUnpackTable must have run with the same bit depth that UnpackRow is given.
 */
#include "process/row_unpack.h"

#include <algorithm>

namespace process {

void BuildUnpackTable(int bits, UnpackTable& table) {
  if (bits != 1 && bits != 2 && bits != 4) return;
  const int perByte = 8 / bits, mask = (1 << bits) - 1;
  for (int b = 0; b < 256; ++b) {
    table[b].fill(0);
    // The leftmost pixel sits in the highest bits: at 2 bits, 0x1B gives 0, 1, 2, 3.
    for (int k = 0; k < perByte; ++k)
      table[b][k] = static_cast<uint8_t>((b >> (8 - bits * (k + 1))) & mask);
  }
}

void UnpackRow(const uint8_t* packed, uint8_t* output, const UnpackTable& table, int bits,
               int32_t byteCount) {
  if (bits != 1 && bits != 2 && bits != 4) return;
  const int perByte = 8 / bits;
  // Whole bytes are expanded, padding pixels included, so the output needs byteCount * perByte
  // bytes.
  for (int32_t i = 0; i < byteCount; ++i)
    std::copy_n(table[packed[i]].begin(), perByte, output + int64_t{i} * perByte);
}

namespace {

template <bool kBgr>
void IndicesToColours(uint8_t* row, int32_t count, const std::array<store::Rgb, 256>& palette) {
  for (int32_t i = count - 1; i >= 0; --i) {
    // The colour is copied out first because at pixel 0 the write replaces the index itself.
    const store::Rgb c = palette[row[i]];
    uint8_t* to = row + 3 * int64_t{i};
    to[0] = kBgr ? c.b : c.r;
    to[1] = c.g;
    to[2] = kBgr ? c.r : c.b;
  }
}

}  // namespace

void PaletteToRgb(uint8_t* row, int32_t count, const std::array<store::Rgb, 256>& palette) {
  IndicesToColours<false>(row, count, palette);
}

void PaletteToBgr(uint8_t* row, int32_t count, const std::array<store::Rgb, 256>& palette) {
  IndicesToColours<true>(row, count, palette);
}

void SwapRgbBgr(const uint8_t* source, uint8_t* destination, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // All three bytes are read before any is written, so source and destination may be the same
    // row.
    const uint8_t r = source[3 * i], g = source[3 * i + 1], b = source[3 * i + 2];
    destination[3 * i] = b;
    destination[3 * i + 1] = g;
    destination[3 * i + 2] = r;
  }
}

}  // namespace process
