// Puts the modules of the lower layers under the driver's start-up steps,
// image cycle and view commands, and hands them the driver's options they
// follow. The lower layers never name the driver; it calls down.
#pragma once

namespace driver {

// The formats: image information and load passes (taking the start-up
// flags), the information screen's continuation to LoadAndView, the logo
// and the save command.
void WireFormats();

// The display: adapter detection after the command line (following /NOVESA),
// the display state at start-up, the slide-show flag the mode-set wrapper
// follows, and the return to text mode after a slide show.
void WireDisplay();

// Both of the above; the start-up calls it before anything runs.
void WireModules();

}  // namespace driver
