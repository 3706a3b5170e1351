// The program's entry points, run on the current machine.
#pragma once

#include "store/hooks.h"

namespace driver {

// The viewer's main routine; returns the exit code.
int ViewerMain();

// Puts the modules built into the viewer in their places in its cycle.
void InstallModules();

// The main body after the start-ups: text colours and hooks, command line,
// start screens, the outer loop and the end. Returns the exit code.
int ViewerBody();

// The unit start-ups, in their fixed order (the viewer's main routine runs
// them first; tests run them to get a started program).
void UnitStartups();

// The logo, the banner and the memory screen, or only the banner under a
// quick start; the mouse is started with them.
void ShowStartScreens();

// The text-mode pair of text hooks, saved after start-up; the view loop puts
// them back whenever graphics mode ends.
extern store::ShowTextProc TextModeShowText;
extern store::ShowTextProc TextModeShowLine;

// The text progress bar, silent under /QQ.
void DriverTextProgress(int32_t done, int32_t total);

}  // namespace driver
