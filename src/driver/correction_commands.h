// Puts the colour correction into the view loop: the correction keys of
// grey and palette images, the channel key, the old/new toggle, the invert
// key through the curves, the curves recomputed when they went stale, and
// the correction's start-up and channel-choice hooks.
#pragma once

#include "driver/view_loop.h"

namespace driver {

void InstallCorrectionCommands();
// Each image starts without a correction and asks for its channels anew.
void StartImageCorrection();
// "I" on grey and palette images: the masked curves mirrored and shown;
// the surround follows when the border's colour changed.
void InvertThroughCurves(ViewState& state);

}  // namespace driver
