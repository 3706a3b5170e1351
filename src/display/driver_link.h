// Connects the display to the program driver: adapter detection after the
// command line, the display state at start-up, the slide-show flag the
// mode-set wrapper follows, and the return to text mode after a slide show.
#pragma once

namespace display {

void InstallDisplayInDriver();

}  // namespace display
