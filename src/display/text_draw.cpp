/*
 * Draws strings from bitmap glyphs, each set glyph bit becoming a square of size x size plotted
 * pixels. The style and justification setters store their values in the shared Drawing state,
 * which the measuring and drawing functions read, so they must be set before measuring or drawing.
 * OutTextXY asks TextOrigin for the first glyph's corner and advances from there; OutText does the
 * same from the current position.
 */
#include "display/text_draw.h"

#include "display/draw_pixel.h"
#include "display/draw_screen.h"
#include "display/font_data.h"
#include "display/graphics.h"

namespace display {

namespace {

// Plots an sx x sy block with clipping, pixel by pixel.
void Block(int x, int y, int w, int h) {
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const int px = x + i, py = y + j;
      // The screen test holds even with clipping off; the viewport test is added only when
      // clipping is on.
      if (!OnScreen(px, py)) continue;
      if (Drawing.view.clip && !InViewport(px, py)) continue;
      Plot(px, py);
    }
  }
}

uint16_t RowOf(const FontInfo& font, uint8_t code, int row) {
  // Glyphs are stored one after another, row by row. With 20 rows of 2 bytes, row 3 of code 65
  // starts at (65 * 20 + 3) * 2 = 2606. Two-byte rows have the low byte first.
  const uint8_t* at = font.glyphs + (code * font.height + row) * font.rowBytes;
  return font.rowBytes == 2 ? static_cast<uint16_t>(at[0] | at[1] << 8) : at[0];
}

}  // namespace

FontInfo FontFor(int font) {
  const BitmapFont& f = FontByNumber(font);
  FontInfo info;
  info.height = static_cast<uint8_t>(f.height);
  info.width = static_cast<uint8_t>(f.width);
  info.firstBit = f.firstBitMask;
  info.rowBytes = static_cast<uint8_t>(f.rowBytes);
  info.glyphs = kFontData.data() + f.offset;
  return info;
}

void SetTextStyle(int font, int direction, int size) {
  // Stores the number of the font actually found, so an unknown number is not kept. Drawing.font
  // caches its layout for measuring and drawing.
  Drawing.text.font = static_cast<uint16_t>(FontByNumber(font).number);
  Drawing.font = FontFor(Drawing.text.font);
  if (direction == 0 || direction == 1) Drawing.text.direction = static_cast<uint16_t>(direction);
  Drawing.text.size = static_cast<uint16_t>(size);
}

void SetTextJustify(int horizontal, int vertical) {
  if (horizontal >= 0 && horizontal <= 2)
    Drawing.text.horizontal = static_cast<uint16_t>(horizontal);
  if (vertical >= 0 && vertical <= 2) Drawing.text.vertical = static_cast<uint16_t>(vertical);
}

TextSettings GetTextSettings() { return Drawing.text; }

int TextWidth(std::string_view text) {
  return static_cast<int>(text.size()) * Drawing.font.width * Drawing.text.size;
}

int TextHeight(std::string_view) { return Drawing.font.height * Drawing.text.size; }

void TextOrigin(int x, int y, int length, int& originX, int& originY) {
  const int s = Drawing.text.size;
  const int w = (Drawing.font.width * s / 2) * length;  // half the text width
  const int h = Drawing.font.height * s;
  const int hj = Drawing.text.horizontal, vj = Drawing.text.vertical;
  if (Drawing.text.direction == 0) {
    // hj counts half widths to step back. Five 8-pixel characters at size 1 give w = 20, so x =
    // 100 becomes 100, 81 or 60 for left, centre and right.
    x = x - w * hj + (hj == 1 ? 1 : 0);
    // With h = 8 the shift is -8, -4 or 0 for vj = 0, 1, 2: the text stands above y, straddles it
    // or hangs below.
    y = y + (h * vj) / 2 - h;
  } else {
    y = y + w * hj;
    x = x + (h * vj) / 2 - h;
  }
  originX = x;
  originY = y;
}

void OutTextXY(int x, int y, std::string_view text) {
  const FontInfo& font = Drawing.font;
  // Returns before BeginFastPlanar, so each begin is matched by the end after the loop.
  if (!font.glyphs || text.empty()) return;
  const int s = Drawing.text.size;
  const bool vertical = Drawing.text.direction == 1;
  int cx, cy;
  TextOrigin(x, y, static_cast<int>(text.size()), cx, cy);
  const bool fast = Graphics.fastPlanarWrites && Screen.screenBits == 4;
  if (fast) BeginFastPlanar(static_cast<uint8_t>(Drawing.colourIndex & 0x0F));
  for (char c : text) {
    // Unsigned, so that codes above 127 do not index in front of the glyph data.
    const uint8_t code = static_cast<uint8_t>(c);
    for (int row = 0; row < font.height; ++row) {
      const uint16_t bits = RowOf(font, code, row);
      uint16_t mask = font.firstBit;
      for (int col = 0; col < font.width; ++col, mask >>= 1) {
        if (!(bits & mask)) continue;
        // In vertical text cy is the lowest row of the glyph. With s = 2 and cy = 100, column 0
        // fills rows 99 to 100 and column 1 rows 97 to 98.
        if (vertical) {
          // A quarter turn counter-clockwise: columns go up, rows go right.
          Block(cx + row * s, cy - (col + 1) * s + 1, s, s);
        } else {
          Block(cx + col * s, cy + row * s, s, s);
        }
      }
    }
    if (vertical) {
      cy -= font.width * s;
    } else {
      cx += font.width * s;
    }
  }
  if (fast) EndFastPlanar();
}

void OutText(std::string_view text) {
  OutTextXY(Drawing.x, Drawing.y, text);
  // Only left-justified text moves the current position, which lets successive calls continue a
  // horizontal line.
  if (Drawing.text.horizontal == 0) {
    Drawing.x = static_cast<int16_t>(Drawing.x + TextWidth(text));
  }
}

}  // namespace display
