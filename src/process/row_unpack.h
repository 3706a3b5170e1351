// Row helpers that expand packed pixels and palette indices, shared by the
// conversions, the colour commands and the printer drivers.
#pragma once

#include <array>
#include <cstdint>

#include "store/image_desc.h"

namespace process {

// Entry b: the pixel values of byte b, leftmost first (8 for 1 bit, 4 for
// 2 bits, 2 for 4 bits).
using UnpackTable = std::array<std::array<uint8_t, 8>, 256>;

void BuildUnpackTable(int bits, UnpackTable& table);
// Copies 8 / bits values per byte of `byteCount` packed bytes; for 8 bits it
// copies nothing.
void UnpackRow(const uint8_t* packed, uint8_t* output, const UnpackTable& table, int bits,
               int32_t byteCount);
// R, G, B (or B, G, R) per index, from the end of the row backwards, so that
// the indices and the colours may share one buffer.
void PaletteToRgb(uint8_t* row, int32_t count, const std::array<store::Rgb, 256>& palette);
void PaletteToBgr(uint8_t* row, int32_t count, const std::array<store::Rgb, 256>& palette);
// Exchanges the first and third byte of each pixel.
void SwapRgbBgr(const uint8_t* source, uint8_t* destination, int32_t count);

}  // namespace process
