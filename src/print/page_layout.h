// The arithmetic of the print dialog: printable area, the default image
// width that fits it, the height for a width, and the centred offsets.
#pragma once

#include <cstdint>

#include "print/printers.h"

namespace print {

struct PrintableArea {
  double width = 0, height = 0;  // exchanged for landscape
};

PrintableArea AreaOf(const PrintSettings& s, const Paper& paper, bool landscape);
// The widest image that fits the area with the stretch factor; 0 when the
// image or the factor leaves no sensible width.
double DefaultWidth(const PrintableArea& a, double stretch, int32_t imageWidth,
                    int32_t imageHeight);
double HeightFor(double width, double stretch, int32_t imageWidth, int32_t imageHeight);

struct Offsets {
  double x = 0, y = 0;
};
// The image centred on the area (top-left corner from the paper's
// bottom-left corner).
Offsets CentredOffsets(const PrintSettings& s, const PrintableArea& a, double width, double height,
                       bool landscape);
// Landscape offsets as paper coordinates.
Offsets TurnedOffsets(const Offsets& o, const Paper& paper);

}  // namespace print
