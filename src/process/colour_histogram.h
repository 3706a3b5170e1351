// The histogram of the current image that the colour correction shows
// beside its curves: 256 bins of the grey level or of the luminance of the
// masked channels, and the bar heights they are drawn with.
#pragma once

#include <array>
#include <cstdint>

namespace process {

// Counts the pixels of the current image into CorrectionState.histogram
// and sets its heights; ProgressHook per row. Grey images count their
// display grey level (8-bit grey its raw value), palette and RGB images the
// sum of the luminance entries of the masked channels. False with
// LastErrorText when a row cannot be read or the layout is not one of
// those.
bool BuildHistogram();

// Bar heights: each count x 127 divided by the largest count below the
// largest one (so that one dominant bin does not flatten the rest), at most
// 255.
std::array<uint8_t, 256> HistogramHeights(const std::array<uint32_t, 256>& counts);

}  // namespace process
