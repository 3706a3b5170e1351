// Entering and leaving graphics mode: the mode set with its notice on the
// text screen, the tables and buffers the drawing code needs, the palettes,
// and the exit routine that brings text mode back however the program ends.
#pragma once

#include <cstdint>

namespace display {

// Pixel layout of direct-colour screens.
enum class PixelPacking : uint8_t { kNone, k555, k565 };

using PlaneSelectRoutine = void (*)(uint8_t plane);

// What EnterGraphics prepares for the drawing primitives and the renderer.
struct GraphicsSetup {
  uint16_t lineThickness = 1;
  uint16_t maxX = 0, maxY = 0;
  uint16_t aspectX = 10000, aspectY = 10000;
  bool fastPlanarWrites = false;
  PixelPacking packing = PixelPacking::kNone;
  PlaneSelectRoutine planeSelect = nullptr;  // 1- and 4-bit modes
  // Buffers, null when the mode does not need them.
  uint8_t* pixelExpansion = nullptr;  // 256 entries of 8 bytes (screen >= 8 bits, image < 8)
  uint8_t* chunkyToPlanar = nullptr;  // 4 sub-tables of 256 32-bit entries (4-bit screens)
  uint8_t* rowBuffer = nullptr;       // 4 x bytes per line + 20 (4-bit screens)
  uint8_t* fillRows[4] = {};          // bytes per line x planes each
  uint32_t fillRowBytes = 0;
};

extern GraphicsSetup Graphics;

// Sets CurrentMode for an image of imageBits bits per pixel (2 counts as 4).
// False with LastErrorText set when the mode could not be set or a buffer
// could not be had.
bool EnterGraphics(uint16_t imageBits);
void LeaveGraphics();
// LeaveGraphics that returns to text mode even during a slide show.
void LeaveGraphicsForGood();

// Selects one plane for reading and writing (sequencer map mask and
// graphics controller read map).
void SelectPlane(uint8_t plane);

}  // namespace display
