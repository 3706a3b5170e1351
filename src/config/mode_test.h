// The test screen behind [T] in the set-up dialog's mode list: the mode is
// set as a true-colour image would set it, and a frame with its name and a
// six-colour gradient from bright at the top to dark at the bottom shows
// whether the monitor and the card really work in it.
#pragma once

#include <cstdint>
#include <vector>

#include "store/pstring.h"

namespace config {

// Writes the viewer's own text glyphs into the font again after graphics
// mode (set by the driver, which owns them); unset, nothing is written.
extern void (*ReloadTextGlyphsHook)();

// "640x480 (256 Farben)": the mode list's name of a mode.
store::PString ModeName(uint16_t width, uint16_t height, uint16_t depth);

// One row of the gradient, width RGB pixels: the six parts run from blue
// to cyan, green, yellow, red, magenta and back to blue, every component
// raised by brightness (-255 to 255) and clamped.
std::vector<uint8_t> GradientRow(int width, int brightness);

// Tests row `row` of the current adapter's mode table with its built-in
// mode number, in a full-screen text window that is restored afterwards.
// A mode that cannot be set shows its error text and waits for a key.
void TestVideoMode(int row);

}  // namespace config
