// The video modes an adapter offers and the register values its BIOS
// programs for each: the plain VGA's standard modes here; a Super-VGA chip
// adds its own table.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace machine {

// The standard VGA registers of one mode, as a BIOS parameter table holds
// them.
struct VgaRegisterSet {
  uint8_t misc;
  std::array<uint8_t, 4> sequencer;   // 01h-04h
  std::array<uint8_t, 25> crtc;       // 00h-18h
  std::array<uint8_t, 20> attribute;  // 00h-13h (14h colour select is set to 0)
  std::array<uint8_t, 9> graphics;    // 00h-08h
};

// The DAC table a mode set loads.
enum class DefaultPalette : uint8_t {
  kCga,    // 200-line modes: 16 CGA colours over 64 entries
  kEga,    // 350/400/480-line modes: the 64 EGA colours
  kMono,   // mode 7: black, grey, bright
  kVga256  // mode 13h and the 256-colour modes
};

struct VideoModeInfo {
  uint16_t number;
  bool text;
  int width, height;  // pixels (text modes: the 720x400 picture)
  int columns, rows;  // character cells of the BIOS's text output
  int charHeight;
  uint16_t segment;    // B800h, B000h or A000h
  uint32_t pageBytes;  // 044Ch
  int pages;
  int bitsPerPixel;  // 1, 4, 8, 15, 16, 24
  DefaultPalette palette;
  const VgaRegisterSet* registers;  // the standard VGA part
};

// The plain VGA's modes: 03h, 07h, 0Dh, 0Eh, 10h, 11h, 12h, 13h.
std::span<const VideoModeInfo> StandardVgaModes();

// The DAC contents a mode set loads (256 entries of R, G, B, 0-63).
std::array<std::array<uint8_t, 3>, 256> DefaultDacTable(DefaultPalette palette);

}  // namespace machine
