// The help windows shown over the image: the key help on two pages, the
// key help of the colour adjustment, and the program information.
#pragma once

namespace driver {

void ShowKeyHelp();
void ShowColourHelp();
void ShowProgramInfo();

}  // namespace driver
