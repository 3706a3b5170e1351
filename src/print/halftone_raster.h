// The halftone raster: any image rendered by the printer raster engine
// (darkness, ordered dither, nearest pixel) into a 1-bit image of a chosen
// size, built behind the old one in the line store.
#pragma once

#include <cstdint>

#include "store/image_desc.h"

namespace print {

// The current image (its rows from ImageStart) as a width x height bitmap
// (white is zero) that becomes the image. On failure the image stays as it
// was and LastErrorText says why: "Vorgang abgebrochen" after the user
// stopped it, "Nicht genügend Speicher" when the store is full.
bool HalftoneImage(store::ImageDescRecord& d, uint32_t width, uint32_t height);

// The window "Rastern ": asks the width, shows the height and rasters.
// True when the image changed.
bool HalftoneDialog();

}  // namespace print
