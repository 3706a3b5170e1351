// Cutting a rectangle out of the current image in place: the rectangle's
// rows move to the start of the image area.
#pragma once

#include <cstdint>

namespace process {

// Works on the image described by store::ImageDesc through `channel`. A
// rectangle that does not lie inside the image is refused.
bool CutImage(int channel, int32_t left, int32_t top, int32_t width, int32_t height);

}  // namespace process
