// Puts the format unit's information and load passes into the program
// driver's image cycle.
#pragma once

namespace formats {

// Sets the driver's image information and load steps to ShowImageInfo and
// LoadImage, and the information screen's continuation to the driver's
// load-and-view; the start-up shows the logo.
void InstallFormatsInDriver();

}  // namespace formats
