// The text start screens: the banner with the name in block letters, the
// memory screen, and the key legend beside the file selector.
#pragma once

namespace driver {

void ShowBanner();
// Free heap and swap room, the processor, and whether a mouse was found
// (it starts the mouse).
void ShowMemory();
void ShowKeyLegend();

}  // namespace driver
