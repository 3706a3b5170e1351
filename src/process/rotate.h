// Turning the current image by 90°, 180° and 270° clockwise. The quarter
// turns build the new image behind the old one, one destination row per
// source column: a strip of columns of every source row is loaded into the
// work buffer and its columns are handed out in turn, so an image far
// larger than memory is read once per strip.
#pragma once

#include <cstdint>

#include "store/image_desc.h"

namespace process {

// The angle code (1 = 90°, 2 = 180°, 3 = 270°) is taken modulo 4; 0 does
// nothing. A user abort during a quarter turn keeps the image, clears
// LastErrorText and counts as done.
bool RotateImage(int angleCode, store::ImageDescRecord& d);

// Fills destination row `row` (plane by plane, Width rows each) of a quarter
// turn into `destination`. Row 0 sets up the strip state and takes the work
// buffer; the last row releases them. Angle codes other than 1 and 3 fail
// with "Falscher Rotationswinkel".
bool RotateBuildRow(int angleCode, int64_t row, uint8_t* destination,
                    const store::ImageDescRecord& d);

}  // namespace process
