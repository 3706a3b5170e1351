// Fitting a picture into a terminal and scaling it there, shared by the
// picture encoders (and by the tests, which compare with the same scaling).
#pragma once

#include "machine/frame.h"

namespace host {

// A rectangle of units (half-cells or pixels) inside an area.
struct PictureBox {
  int x = 0, y = 0;
  int width = 0, height = 0;
};

// The largest box inside areaWidth x areaHeight units that shows a picture
// of width : height = aspect, when one unit is unitAspect times as wide as
// it is high, centred (the offsets rounded down). At least 1 x 1.
PictureBox FitPicture(double aspect, int areaWidth, int areaHeight, double unitAspect);

// The frame at width x height, each pixel the area-weighted mean of the
// source pixels it covers (a box filter with exact fractional edges), so
// that a downscaled line dims instead of vanishing.
machine::Frame ScaleAreaAverage(const machine::Frame& frame, int width, int height);

// The frame at width x height, each pixel the source pixel under its centre:
// no new colours, for encoders that keep the frame's own palette.
machine::Frame ScaleNearest(const machine::Frame& frame, int width, int height);

}  // namespace host
