// Fast conversion of video memory rows into the picture a monitor shows,
// one 0xRRGGBB value per pixel: packed 8-bit pixels through the DAC,
// 5-5-5 and 5-6-5 words, 24-bit pixels in either byte order, and rows of
// interleaved planar memory (byte 4 x offset + p holding plane p).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace machine {

// Each reads `width` pixels from `src` (which must hold them all).
void ConvertRow8(const uint8_t* src, int width, const std::array<uint32_t, 256>& palette,
                 uint32_t* out);
void ConvertRow555(const uint8_t* src, int width, uint32_t* out);
void ConvertRow565(const uint8_t* src, int width, uint32_t* out);
void ConvertRowRgb24(const uint8_t* src, int width, uint32_t* out);
void ConvertRowBgr24(const uint8_t* src, int width, uint32_t* out);

// Planar memory: `src` points at the four plane bytes of the row's first
// offset; each group of four bytes gives eight pixels, whose colour indexes
// (plane p in bit p) the 16 colours turn into colours, two pixels per
// look-up in a table made once per frame.
struct PlanarColours {
  explicit PlanarColours(const std::array<uint32_t, 16>& colours);
  std::array<uint32_t, 16> single;
  std::array<uint64_t, 256> pair;  // colour of the low nibble, then of the high one
};
void ConvertPlanarRow(const uint8_t* src, int width, const PlanarColours& colours, uint32_t* out);

}  // namespace machine
