/*
 * Keeps the state that the drawing routines share: viewport, current position, and the colour held
 * both as an index and as RGB. The setters keep the two colour forms in step according to screen
 * depth, image depth and palette. Fill rows are built lazily from the RGB form, one for each of
 * four dither lines, and PrepareFillRows rebuilds them only when the colour differs from the one
 * last prepared. ResetDrawingState relies on the Graphics, Screen and CurrentMode values already
 * being those of the new mode.
 */
#include "display/draw_state.h"

#include <algorithm>
#include <vector>

#include "display/adapters.h"
#include "display/draw_planar.h"
#include "display/render_convert.h"
#include "display/render_dither.h"
#include "display/text_draw.h"
#include "process/nearest_colour.h"
#include "store/image_desc.h"

namespace display {

DrawState Drawing;

namespace {

int16_t ClampTo(int value, int low, int high) {
  return static_cast<int16_t>(std::max(low, std::min(value, high)));
}

uint16_t NearestAmong(const Palette256& palette, RgbColour rgb, int last) {
  // Keeps the search inside the 256 palette entries, whatever limit the caller passes.
  last = std::clamp(last, 0, 255);
  return static_cast<uint16_t>(process::FindNearestColour(rgb, palette.data(), 0, last));
}

// Spreads three red, three green and two blue bits over 0..255: index 0xE3 has red 7, green 0 and
// blue 3, giving {255, 0, 255}.
RgbColour CubeColour(uint16_t index) {
  return {static_cast<uint8_t>((index >> 5 & 7) * 255 / 7),
          static_cast<uint8_t>(((index & 0x1C) >> 2) * 255 / 7),
          static_cast<uint8_t>((index & 3) * 85)};
}

int FontByResolution(int width, int height) {
  // The order of the tests matters, as width wins over height: 320x200 gives 10, 640x200 gives 0,
  // 640x480 gives 8 and 1024x768 gives 12.
  if (width < 512) return 10;
  if (height < 300) return 0;
  if (height >= 700) return 12;
  return 8;
}

// A fill row of a 16-colour screen: the four plane rows (bytes per line
// apart) of a row of 4-bit pixels.
template <typename IndexAt>
void BuildPlanarFillRow(uint8_t* row, IndexAt indexAt) {
  const int width = Graphics.maxX + 1;
  std::vector<uint8_t> nibbles((width + 1) / 2 + 4, 0);
  for (int k = 0; k < width; ++k) {
    const uint8_t v = indexAt(k) & 0x0F;
    nibbles[k >> 1] |= (k & 1) ? v : static_cast<uint8_t>(v << 4);
  }
  // The planes are laid bytesPerLine apart, so row must have room for four screen lines.
  ChunkyRowToPlanes(Graphics.chunkyToPlanar, nibbles.data(), width, row, CurrentMode.bytesPerLine);
}

bool HaveFillRows() {
  for (uint8_t* row : Graphics.fillRows) {
    if (!row) return false;
  }
  return Screen.screenBits != 4 || Graphics.chunkyToPlanar != nullptr;
}

void BuildFillRows() {
  // Returns with fillRowsValid unchanged, so rows that were not valid are tried again at the next
  // PrepareFillRows.
  if (!HaveFillRows()) return;
  const RgbColour c = Drawing.colourRgb;
  const int width = Graphics.maxX + 1;
  const uint32_t capacity = Graphics.fillRowBytes;
  for (int r = 0; r < 4; ++r) {
    uint8_t* row = Graphics.fillRows[r];
    switch (Screen.screenBits) {
      case 1: {
        uint8_t pattern = 0;
        for (int k = 0; k < 8; ++k) {
          // k = 0 is the leftmost pixel and goes to bit 7. The same eight-pixel pattern then fills
          // the whole row.
          if (DitherBlackWhite(c.r, c.g, c.b, k, r)) pattern |= static_cast<uint8_t>(0x80 >> k);
        }
        std::fill(row, row + std::min<uint32_t>(capacity, (width + 7) / 8), pattern);
        break;
      }
      case 4:
        BuildPlanarFillRow(row, [&](int k) { return DitherEightColours(c.r, c.g, c.b, k, r); });
        break;
      case 8:
        for (int k = 0; k < width; ++k) row[k] = DitherCube332(c.r, c.g, c.b, k, r);
        break;
      case 15:
      case 16:
        for (int k = 0; k < width; ++k) {
          const uint16_t w = Screen.screenBits == 15 ? DitherPack15(c.r, c.g, c.b, k, r)
                                                     : DitherPack16(c.r, c.g, c.b, k, r);
          // Low byte first, the order in which 15- and 16-bit pixels lie in screen memory.
          row[2 * k] = static_cast<uint8_t>(w);
          row[2 * k + 1] = static_cast<uint8_t>(w >> 8);
        }
        break;
      default: {
        // 24 bits show the colour exactly: no dither, four equal rows.
        const bool blueFirst = CurrentMode.blueFirst;
        for (int k = 0; k < width; ++k) {
          row[3 * k] = blueFirst ? c.b : c.r;
          row[3 * k + 1] = c.g;
          row[3 * k + 2] = blueFirst ? c.r : c.b;
        }
      }
    }
  }
  // Recorded so that PrepareFillRows can tell whether the rows still match the current colour.
  Drawing.preparedColour = c;
  Drawing.fillRowsValid = true;
}

}  // namespace

void ResetDrawingState() {
  if (Graphics.pixelExpansion && (Screen.imageBits == 1 || Screen.imageBits == 4)) {
    BuildExpansionTable(Screen.imageBits, Graphics.pixelExpansion);
  }
  Drawing.view = {0, 0, static_cast<int16_t>(Graphics.maxX), static_cast<int16_t>(Graphics.maxY),
                  true};
  Drawing.x = Drawing.y = 0;
  // The rows depend on the mode as well as the colour. Without this, PrepareFillRows below would
  // keep the old mode's rows if white was the last colour prepared.
  Drawing.fillRowsValid = false;
  SetTextStyle(FontByResolution(CurrentMode.width, CurrentMode.height), 0, 1);
  SetTextJustify(0, 2);
  SetRgbColour({255, 255, 255});
  PrepareFillRows();
}

// Decides which palette gives an index its colour, and so must be used alike for index to RGB and
// for RGB to index.
const Palette256& PaletteInEffect() {
  return (Screen.reducedDisplay || Screen.imageBits > 8) ? Screen.conversionPalette
                                                         : Screen.shadowPalette;
}

bool DrawsByFillRows() {
  return Screen.reducedDisplay || Screen.imageBits > 8 || Screen.screenBits > 8;
}

void SetViewPort(int x1, int y1, int x2, int y2, bool clip) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int maxX = Graphics.maxX, maxY = Graphics.maxY;
  // Clamping after the swap keeps x1 <= x2 and y1 <= y2. A range wholly off the screen shrinks to
  // its edge: 700..800 with maxX 639 becomes 639..639.
  Drawing.view = {ClampTo(x1, 0, maxX), ClampTo(y1, 0, maxY), ClampTo(x2, 0, maxX),
                  ClampTo(y2, 0, maxY), clip};
}

Viewport GetViewSettings() { return Drawing.view; }

void MoveTo(int x, int y) {
  Drawing.x = static_cast<int16_t>(x);
  Drawing.y = static_cast<int16_t>(y);
}

void MoveRel(int dx, int dy) { MoveTo(Drawing.x + dx, Drawing.y + dy); }

bool InViewport(int x, int y) {
  const Viewport& v = Drawing.view;
  return x >= v.x1 && x <= v.x2 && y >= v.y1 && y <= v.y2;
}

void SetColourIndex(uint16_t index) {
  Drawing.colourIndex = index;
  // The index is stored whole, but only its low byte selects the palette entry.
  Drawing.colourRgb = PaletteInEffect()[index & 0xFF];
}

void SetUiColour(uint16_t index) {
  Drawing.colourIndex = index;
  switch (Screen.screenBits) {
    case 1: {
      const uint8_t v = index != 0 ? 255 : 0;
      Drawing.colourRgb = {v, v, v};
      break;
    }
    case 4:
      // The plain index, not a dither of its colour.
      Drawing.colourRgb = Screen.shadowPalette[index & 0xFF];
      if (HaveFillRows()) {
        for (uint8_t* row : Graphics.fillRows) BuildPlanarFillRow(row, [&](int) { return index; });
        // Marks the plain rows as matching this colour; otherwise the next PrepareFillRows would
        // replace them with a dither of it.
        Drawing.preparedColour = Drawing.colourRgb;
        Drawing.fillRowsValid = true;
      }
      break;
    case 8:
      // On 8-bit screens the colour follows from the index bits alone, not from the palette.
      Drawing.colourRgb = CubeColour(index);
      break;
    default:
      Drawing.colourRgb = Screen.shadowPalette[index & 0xFF];
  }
}

void SetRgbColour(RgbColour rgb) {
  if (Screen.screenBits == 1) {
    // Looked up before the inversion below, because the palette search needs the real colour. If
    // entry 0 is white, {255, 255, 255} is searched as it is but stored in colourRgb as {0, 0, 0}.
    Drawing.colourIndex = NearestAmong(Screen.shadowPalette, rgb, store::PaletteLast);
    // On an inverted black-and-white palette the dither, which treats bright
    // as 1, must see the colour inverted.
    if (Screen.shadowPalette[0].r != 0) {
      rgb = {static_cast<uint8_t>(255 - rgb.r), static_cast<uint8_t>(255 - rgb.g),
             static_cast<uint8_t>(255 - rgb.b)};
    }
    Drawing.colourRgb = rgb;
    return;
  }
  Drawing.colourRgb = rgb;
  if (!Screen.reducedDisplay && Screen.imageBits <= 8) {
    Drawing.colourIndex = NearestAmong(Screen.shadowPalette, rgb, store::PaletteLast);
  } else if (Screen.screenBits == 4) {
    // A dithered colour has no single index, so this takes the one for the current position. A
    // later MoveTo doesn't update it.
    Drawing.colourIndex = DitherEightColours(rgb.r, rgb.g, rgb.b, Drawing.x, Drawing.y);
  } else {
    Drawing.colourIndex = DitherCube332(rgb.r, rgb.g, rgb.b, Drawing.x, Drawing.y);
  }
}

void PickRgbColour(RgbColour rgb) {
  const uint16_t index = NearestAmong(Screen.shadowPalette, rgb, Screen.colourMask);
  // Above 8 bits SetUiColour takes its RGB from this palette, so the entry is overwritten first
  // and the exact colour gets used. At 8 bits or fewer the palette stays as it is and the nearest
  // match stands.
  if (Screen.screenBits > 8) Screen.shadowPalette[index] = rgb;
  SetUiColour(index);
}

RgbColour GetRgbColour() {
  // Up to 8 bits this reports the palette colour of the index, which can differ from the RGB that
  // was requested.
  if (Screen.screenBits <= 8) return Screen.shadowPalette[Drawing.colourIndex & 0xFF];
  return Drawing.colourRgb;
}

uint16_t NearestIndex(RgbColour rgb) {
  return NearestAmong(PaletteInEffect(), rgb, store::PaletteLast);
}

void PrepareFillRows() {
  const RgbColour& a = Drawing.preparedColour;
  const RgbColour& b = Drawing.colourRgb;
  // The colour is compared by value, so setting the same colour again costs no rebuild.
  if (!Drawing.fillRowsValid || a.r != b.r || a.g != b.g || a.b != b.b) BuildFillRows();
}

void SetLineThickness(uint16_t thickness) { Graphics.lineThickness = thickness; }

}  // namespace display
