// Drawing the current image, or a rectangle of it, into a rectangle of the
// graphics screen: source rows streamed from the line store, paired with
// screen rows, stretched to the destination width, converted to the screen
// format and written.
#pragma once

#include <cstdint>

#include "display/render_view.h"
#include "display/screen_state.h"

namespace display {

// Set when the last drawing was stopped by a key.
extern bool DrawAborted;
// The colour around the drawn image; the view loop sets it (black when a
// view starts, toggled with white).
extern RgbColour BackgroundColour;

// Draws the source rectangle of the view into its destination rectangle.
// With abortable, a key waiting at a screen row that is a multiple of 16
// stops the drawing (the key is consumed, DrawAborted set).
void DrawImageView(const ImageView& view, bool abortable);
// Shows that the row buffers of a drawing could not be had (the dialogs'
// message box); null draws nothing.
extern void (*DrawNoMemoryHook)();

// One row in the current image's format (ImageBits), stretched to x2 - x1 + 1
// pixels, converted for the screen and written at screen row y.
void PutImageRow(int x1, int x2, int y, const uint8_t* row);
// The same for a row of another format (24: RGB rows, as grey fills use).
void PutImageRowAs(int imageBits, int x1, int x2, int y, const uint8_t* row);

// Loads the image's palette unless the one in effect already holds it.
void LoadImagePalette();

// Fills the viewport outside the rectangle with BackgroundColour and makes
// the colour nearest to black the border colour.
void ClearSurround(int x1, int y1, int x2, int y2);

}  // namespace display
