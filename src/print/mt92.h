// The MT 92: a PCL variant with its own page set-up (paper by code, the
// raster width announced) and copies made as further pages of one job.
#pragma once

#include "print/pcl.h"

namespace print {

// job.paper selects the paper code; false with LastErrorText (or an abort).
bool PrintMt92(const PclJob& job);

}  // namespace print
