// Puts colour reduction into the view loop's command table: O (reduce to a
// palette) and P (save the palette).
#pragma once

namespace driver {

void InstallColourCommands();

}  // namespace driver
