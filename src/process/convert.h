// Whole-image conversions: clearing low-order bits, inverting the stored
// bytes, grey levels from a halftone bitmap or from colours, and 24-bit RGB
// from any image. Each leaves the descriptor unchanged on failure and puts
// the reason into LastErrorText.
#pragma once

#include <cstdint>

#include "store/image_desc.h"

namespace process {

// Every byte of every row ANDed with (255 >> n) << n, in place; n 1 to 7.
bool ClearLowBits(store::ImageDescRecord& d, int n);
// Every stored byte complemented, in place (palette images get their
// indices complemented).
bool InvertImage(store::ImageDescRecord& d);
// A 1-bit image into 8-bit grey: each n x n cell (n = 4, 6 or 8) becomes
// set bits * 255 / n^2; the image shrinks by n both ways in place.
bool HalftoneToGrey(store::ImageDescRecord& d, int n);
// An RGB or palette image into 8-bit grey (0.299 R + 0.587 G + 0.114 B).
bool ColourToGrey(store::ImageDescRecord& d);
// Any single-sample image into 24-bit RGB through its palette, built
// behind it.
bool ToTrueColour(store::ImageDescRecord& d);

// The grey of a colour as the conversion computes it for palette entries.
uint8_t PaletteGrey(const store::Rgb& c);

}  // namespace process
