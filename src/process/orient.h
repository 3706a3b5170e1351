// Bringing an image stored in another orientation upright (TIFF
// Orientation 2 to 8, the Photo CD orientation byte mapped to it).
#pragma once

#include "store/image_desc.h"

namespace process {

// Mirrors and turns the image so that its first row is the top and its
// first column the left side; Orientation becomes 1 and an Orientation
// entry in Tags is dropped, so a saved file is not turned again by the
// programs that read it. Values 1 and out of range change nothing.
bool OrientUpright(store::ImageDescRecord& d);

}  // namespace process
