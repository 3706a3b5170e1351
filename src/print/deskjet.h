// The colour DeskJets (500C: three planes C, M, Y; 550C: four planes K, C,
// M, Y): colour images with a fixed correction for the inks, dithered per
// plane and sent as PackBits-coded planes of each row. Grey and bi-level
// images print as on the mono DeskJets.
#pragma once

#include "print/pcl.h"

namespace print {

// job.planes is 3 or 4; false with LastErrorText (or an abort).
bool PrintDeskJetColour(const PclJob& job);

}  // namespace print
