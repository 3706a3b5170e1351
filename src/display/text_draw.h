// Bitmap text in the five built-in fonts: style, justification, direction
// and size, widths, and drawing through clipped plots of the current colour.
#pragma once

#include <cstdint>
#include <string_view>

#include "display/draw_state.h"

namespace display {

// Font 10 (6 x 8), 0 (8 x 8, also any number not listed), 8 (8 x 14),
// 9 (8 x 16), 12 (12 x 20). A direction other than 0 and 1 is ignored; the
// size multiplier is kept as given.
void SetTextStyle(int font, int direction, int size);
// Horizontal 0 left, 1 centre, 2 right; vertical 0 bottom, 1 centre, 2 top.
// Values above 2 leave that setting as it is.
void SetTextJustify(int horizontal, int vertical);
TextSettings GetTextSettings();

// text is code page 437.
int TextWidth(std::string_view text);
int TextHeight(std::string_view text);
void OutTextXY(int x, int y, std::string_view text);
void OutText(std::string_view text);

// The glyph layout of a font number (unknown numbers give font 0).
FontInfo FontFor(int font);

// Where the first glyph's top-left corner lies for text at (x, y) under the
// current justification, direction and size (vertical text: its first
// glyph's bottom-left corner, as the glyph is turned).
void TextOrigin(int x, int y, int length, int& originX, int& originY);

}  // namespace display
