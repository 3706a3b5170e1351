// The drawing state of the graphics screen: the viewport and its clipping,
// the current position, the current colour as a palette index and as RGB,
// the fill rows that hold that colour dithered for four screen rows, the
// text settings and the line thickness. One instance, set up when graphics
// mode is entered.
#pragma once

#include <array>
#include <cstdint>

#include "display/graphics.h"
#include "display/screen_state.h"

namespace display {

struct Viewport {
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool clip = true;
};

// Ten bytes, returned whole by GetTextSettings.
struct TextSettings {
  uint16_t font = 0;
  uint16_t direction = 0;   // 0 horizontal, 1 vertical
  uint16_t size = 1;        // multiplier
  uint16_t horizontal = 0;  // 0 left, 1 centre, 2 right
  uint16_t vertical = 2;    // 0 bottom, 1 centre, 2 top
};

struct FontInfo {
  uint8_t height = 8;
  uint8_t width = 8;
  uint16_t firstBit = 0x80;         // mask of a glyph row's leftmost pixel
  uint8_t rowBytes = 1;             // 2: little-endian 16-bit rows
  const uint8_t* glyphs = nullptr;  // 256 glyphs of height x rowBytes bytes
};

// What the drawing routines keep beside the set-up that entering graphics
// records (Graphics: maximum x and y, line thickness, fast 16-colour writes,
// the fill-row and plane buffers).
struct DrawState {
  Viewport view;
  int16_t x = 0, y = 0;  // current position
  uint16_t colourIndex = 0;
  RgbColour colourRgb{};
  // The colour the fill rows (Graphics.fillRows) were last built for: the
  // current colour dithered for screen rows y mod 4 = 0..3, in screen format
  // (16-colour screens: four plane rows of bytes per line each).
  RgbColour preparedColour{};
  bool fillRowsValid = false;
  TextSettings text;
  FontInfo font;
};

extern DrawState Drawing;

// Sets the drawing state for CurrentMode as entering graphics does (after
// the palette is loaded): whole-screen viewport with clipping, position
// (0, 0), the font by resolution, left and top justification, white as the
// drawing colour with its fill rows prepared.
void ResetDrawingState();

// The palette the image's indices stand for: the conversion palette on a
// reduced display or for an image deeper than 8 bits, else the shadow one.
const Palette256& PaletteInEffect();
// Drawing by RGB through the fill rows rather than by index: on a reduced
// display, for an image deeper than 8 bits, and on screens deeper than
// 8 bits (which have no palette indices).
bool DrawsByFillRows();

// Viewport and position.
void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
Viewport GetViewSettings();
void MoveTo(int x, int y);
void MoveRel(int dx, int dy);
bool InViewport(int x, int y);

// Colours.
void SetColourIndex(uint16_t index);
void SetUiColour(uint16_t index);
void SetRgbColour(RgbColour rgb);
void PickRgbColour(RgbColour rgb);
RgbColour GetRgbColour();
uint16_t NearestIndex(RgbColour rgb);

// Rebuilds the fill rows when the RGB colour differs from the one they hold.
void PrepareFillRows();

void SetLineThickness(uint16_t thickness);

}  // namespace display
