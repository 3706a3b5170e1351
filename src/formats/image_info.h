// The information pass: the header part of the image's format fills
// ImageDesc, then the text screen shows what the file holds.
#pragma once

#include "store/pstring.h"

namespace formats {

// What follows a key other than Esc on the information screen (and the
// quick start): the driver's load-and-view of the image.
using LoadAndViewProc = void (*)(const store::PString& fileName);
extern LoadAndViewProc LoadAndViewHook;

void ShowImageInfo(const store::PString& fileName);

}  // namespace formats
