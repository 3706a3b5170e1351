// The graphics-mode dialog that saves the current image: format, file name
// and, for TIFF, compression, strip size, differencing and byte order, then
// the writer; and the view command that runs it on the image being viewed.
#pragma once

#include "store/pstring.h"

namespace formats {

// fileName is the current image's name on entry and the name saved under on
// return. changed: a pending correction became part of the image.
void SaveImageDialog(store::PString& fileName, bool& changed);

// Puts the dialog under the view loop's save command ("S", the main menu's
// "Speichern..." and the question before leaving a changed image).
void InstallSaveCommand();

}  // namespace formats
