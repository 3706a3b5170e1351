// Puts the filter command and the whole-image conversions into the view
// loop's command table: L and M (filters), Z (noise), I (invert), G (grey),
// W (true colour), Ctrl-P (palette).
#pragma once

namespace driver {

void InstallImageCommands();

}  // namespace driver
