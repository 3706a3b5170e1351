// The help windows shown over the image: the key help on two pages and the
// program information (the colour adjustment's help is the ui's).
#pragma once

#include "store/pstring.h"

namespace driver {

// The mode in use as width x height x colours, e.g. "640x480x256".
store::PString VideoModeText();

void ShowKeyHelp();
void ShowProgramInfo();

}  // namespace driver
