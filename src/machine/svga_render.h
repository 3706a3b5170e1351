// Turning video memory into the picture a monitor shows, for the packed and
// direct-colour layouts of the Super-VGA modes and for planar 16-colour
// memory: one 0xRRGGBB value per pixel, row by row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace machine {

// How the pixels of a graphics mode lie in video memory.
enum class PixelFormat : uint8_t {
  kPlanar4,  // four planes, one bit per plane and pixel (16 colours)
  kPlanar1,  // the same memory with only plane 0 shown (2 colours)
  kPacked8,  // one byte per pixel through the DAC
  kRgb555,   // 16-bit little-endian words, red in bits 14-10
  kRgb565,   // red in bits 15-11, six bits of green
  kRgb24,    // bytes red, green, blue
  kBgr24,    // bytes blue, green, red
};

constexpr int BytesPerPixel(PixelFormat f) {
  switch (f) {
    case PixelFormat::kRgb555:
    case PixelFormat::kRgb565:
      return 2;
    case PixelFormat::kRgb24:
    case PixelFormat::kBgr24:
      return 3;
    default:
      return 1;
  }
}

constexpr bool IsPlanar(PixelFormat f) {
  return f == PixelFormat::kPlanar4 || f == PixelFormat::kPlanar1;
}

using ColourTable256 = std::array<uint32_t, 256>;

// Packed and direct-colour memory: `vram` holds `vramBytes`; the picture
// starts at `start`, rows `pitch` bytes apart. Bytes beyond the memory
// show as black. `palette` maps 8-bit pixels (after the pixel mask) to
// colours; direct-colour formats do not use it.
void ConvertPacked(const uint8_t* vram, size_t vramBytes, size_t start, size_t pitch, int width,
                   int height, PixelFormat format, const ColourTable256& palette, uint32_t* out);

// Planar memory: `planes[p]` points at plane p's first byte, consecutive
// bytes of one plane `stride` apart, `planeBytes` bytes per plane. Each
// pixel's four plane bits form a colour index, which `colours` (16 entries:
// attribute palette and DAC already applied) turns into a colour.
void ConvertPlanar(const uint8_t* const planes[4], size_t stride, size_t planeBytes, size_t start,
                   size_t pitch, int width, int height, const std::array<uint32_t, 16>& colours,
                   uint32_t* out);

// 6-bit DAC components and 5- or 6-bit direct-colour fields widened to the
// monitor's 8 bits, the top bits repeated in the low ones.
constexpr uint8_t Widen6(uint8_t v) {
  return static_cast<uint8_t>(((v & 63) << 2) | ((v & 63) >> 4));
}
constexpr uint8_t Widen5(uint8_t v) {
  return static_cast<uint8_t>(((v & 31) << 3) | ((v & 31) >> 2));
}

}  // namespace machine
