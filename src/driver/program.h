// The program's entry points, run on the current machine.
#pragma once

namespace driver {

// The viewer's main routine; returns the exit code.
int ViewerMain();

}  // namespace driver
