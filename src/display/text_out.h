// Lines the display layer writes on the text screen (mode-set notices,
// fatal messages before the program ends).
#pragma once

#include <string_view>

namespace display {

// Writes code page 437 text at the cursor through BIOS teletype output.
void WriteText(std::string_view text);
// The same followed by a line break.
void WriteTextLine(std::string_view text);

}  // namespace display
