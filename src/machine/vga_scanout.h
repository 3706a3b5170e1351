// What the display fetches from video memory: the picture's format and
// geometry and where its rows lie. The VGA derives it from its registers;
// a Super-VGA chip adds its extended formats (packed 8-bit beyond 64 KB,
// 15/16/24-bit) and start address bits.
#pragma once

#include <cstdint>

#include "machine/vga_crtc.h"

namespace machine {

enum class PixelFormat : uint8_t {
  kText,     // character cells: plane 0 characters, plane 1 attributes, font in plane 2
  kPlanar4,  // 16 colours (fewer with the colour plane enable), one bit per plane
  kPacked8,  // 256 colours, four pixels per fetch across the planes (mode 13h)
  // Linear formats (byte addresses into video memory), for the Super-VGA chips:
  kLinear8,
  kRgb555,  // 16-bit words, low byte first: red bits 14-10, green 9-5, blue 4-0
  kRgb565,  // red bits 15-11, green 10-5, blue 4-0
  kBgr24,   // three bytes per pixel: blue, green, red
  kRgb24,   // three bytes per pixel: red, green, blue
};

struct Scanout {
  PixelFormat format = PixelFormat::kText;
  int width = 0;   // pixels of the picture
  int height = 0;  // raster lines of the picture
  // Raster lines per memory row: character height in text, the line
  // doubling of 200-line graphics modes.
  int lineRepeat = 1;
  int cellWidth = 9;  // text: dots per character cell
  // VGA addressing: start and row stride in address-counter units, turned
  // into plane offsets by the CRTC's address mode. Linear formats: bytes.
  uint32_t start = 0;
  uint32_t rowStride = 0;
  Crtc::AddressMode addressing = Crtc::AddressMode::kByte;
  bool wordWrapAt15 = false;  // word mode takes bit 15 (not 13) into bit 0

  int Columns() const { return cellWidth ? width / cellWidth : 0; }
  int Rows() const { return lineRepeat ? height / lineRepeat : 0; }
  bool Text() const { return format == PixelFormat::kText; }
};

}  // namespace machine
