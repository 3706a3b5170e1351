// The start-up logo: the program's own small TIFF, read with the TIFF
// reader and shown for a second in graphics mode with the edition, version
// and years drawn into it, then faded out.
#pragma once

namespace driver {

void ShowLogo();

}  // namespace driver
