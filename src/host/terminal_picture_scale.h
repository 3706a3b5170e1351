// Fitting a picture into a terminal and scaling it there, shared by the
// picture encoders (and by the tests, which compare with the same scaling).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/frame.h"

namespace host {

// Whether the frame holds all width x height of its pixels.
bool HasAllPixels(const machine::Frame& frame);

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

// The same for any kind of pixel (colours, palette indices): the source of
// sourceWidth x sourceHeight into width x height pixels at target, whose
// rows are targetStride apart.
template <typename Pixel>
void ScaleNearestInto(const Pixel* source, int sourceWidth, int sourceHeight, Pixel* target,
                      size_t targetStride, int width, int height) {
  std::vector<int> column(width > 0 ? width : 0);
  for (int x = 0; x < width; ++x)
    column[x] = static_cast<int>((int64_t{2} * x + 1) * sourceWidth / (int64_t{2} * width));
  for (int y = 0; y < height; ++y) {
    const int sy = static_cast<int>((int64_t{2} * y + 1) * sourceHeight / (int64_t{2} * height));
    const Pixel* src = source + size_t(sy) * sourceWidth;
    Pixel* dst = target + size_t(y) * targetStride;
    for (int x = 0; x < width; ++x) dst[x] = src[column[x]];
  }
}

// The frame scaled by scale into its box (FitPicture with square pixels)
// inside width x height pixels, with black around it.
using FrameScaler = machine::Frame (*)(const machine::Frame&, int, int);
machine::Frame ComposeArea(const machine::Frame& frame, int width, int height, FrameScaler scale);

}  // namespace host
