// Changing the pixel size of the current image. Scaling copies the nearest
// source pixel (every layout); resampling interpolates when enlarging and
// averages blocks when reducing (8-bit grey and RGB; other layouts are
// scaled). Both build the new image behind the old one, streaming one row
// at a time, and leave the image as it was on failure.
#pragma once

#include <cstdint>

#include "store/image_desc.h"

namespace process {

bool ScaleImage(store::ImageDescRecord& d, int32_t newWidth, int32_t newHeight);
bool ResampleImage(store::ImageDescRecord& d, int32_t newWidth, int32_t newHeight);

}  // namespace process
