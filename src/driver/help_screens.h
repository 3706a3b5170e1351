// The help windows shown over the image: the key help on two pages, the
// key help of the colour adjustment, and the program information.
#pragma once

#include "store/pstring.h"

namespace driver {

// The mode in use as width x height x colours, e.g. "640x480x256".
store::PString VideoModeText();

void ShowKeyHelp();
void ShowColourHelp();
void ShowProgramInfo();

}  // namespace driver
