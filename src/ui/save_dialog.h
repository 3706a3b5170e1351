// The graphics-mode dialog that saves the current image: format, file name
// and, for TIFF, compression, strip size, differencing and byte order, then
// the writer.
#pragma once

#include "store/pstring.h"

namespace ui {

// fileName is the current image's name on entry and the name saved under on
// return. changed: a pending correction became part of the image.
void SaveImageDialog(store::PString& fileName, bool& changed);

}  // namespace ui
