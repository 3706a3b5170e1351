// The choice of the colour channels that the corrections act on, and the
// windows around the commands that build the histogram or make the
// correction part of the image.
#pragma once

namespace ui {

// Colour images: the menu "Farbkanal" (red, green, yellow, blue, magenta,
// cyan, all), preset to the current mask; Esc cancels and gives false.
// Grey images have no menu. Then the histogram is built (in the window
// "Histogrammerzeugung"; grey images of one bit have none), the tables are
// rebuilt and the correction counts as pending.
bool ChooseChannel();
// The histogram of the current image built in the window
// "Histogrammerzeugung"; a failure is shown there.
bool BuildHistogramWindow();

// The correction made part of the image in the window
// "Graustufen-/Farbkorrektur"; a failure is shown there.
bool ApplyCorrectionWindow();

}  // namespace ui
