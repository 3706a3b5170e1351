// Saving the screen under a window into an exchange channel and putting it
// back, row by row in screen format.
#pragma once

#include <cstdint>

namespace display {

// Bytes SaveArea writes for the rectangle (corners in any order): the
// screen's bytes per pixel (1-bit and 16-colour screens count 1) x width x
// height; 16-colour areas narrower than 4 pixels take their four plane rows.
int32_t AreaSize(int x1, int y1, int x2, int y2);
// False as soon as the channel takes fewer bytes than a row.
bool SaveArea(int channel, int x1, int y1, int x2, int y2);
// Whether the last row read from the channel was complete.
bool RestoreArea(int channel, int x1, int y1, int x2, int y2);

}  // namespace display
