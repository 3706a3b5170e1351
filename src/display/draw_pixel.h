// Pixels, horizontal spans and rows in screen format, in every depth:
// planar 1- and 4-bit screens through the sequencer and graphics
// controller, packed 8-, 15-, 16- and 24-bit screens through the banked
// window.
#pragma once

#include <cstdint>

#include "display/screen_state.h"

namespace display {

// Clipped against the viewport (when its clip flag is on) and the screen.
void PutPixel(int x, int y, uint16_t index);
void PutPixelRgb(int x, int y, RgbColour rgb);
uint16_t GetPixel(int x, int y);
RgbColour GetPixelRgb(int x, int y);

// The current colour at (x, y), not clipped against the viewport (lines and
// text clip before they plot); points off the screen are ignored.
void Plot(int x, int y);

// A span of the current colour, clipped.
void HLine(int x1, int x2, int y);

// Pixels x1..x2 of row y as the screen stores them: 1-bit: (x2 - x1 + 8) / 8
// bytes, first pixel in bit 7; 16-colour: four such plane rows one after
// another; packed: (x2 - x1 + 1) x bytes per pixel. Writing keeps the
// screen's other pixels in the edge bytes. Not clipped against the viewport.
void PutRow(int x1, int x2, int y, const uint8_t* buffer);
void GetRow(int x1, int x2, int y, uint8_t* buffer);
// Bytes of one such row.
int32_t RowBytes(int x1, int x2);

// The pixel-level writers the routines above share, unclipped.
void WritePixelIndex(int x, int y, uint16_t index);
void WritePixelRgb(int x, int y, RgbColour rgb);
uint16_t ReadPixelIndex(int x, int y);
RgbColour ReadPixelRgb(int x, int y);
bool OnScreen(int x, int y);
// 16-colour screens: map mask back to all planes, read map to plane 0.
void AllPlanes();

}  // namespace display
