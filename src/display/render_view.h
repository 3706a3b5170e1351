// The view state of the image on screen and the helpers that change it:
// which rectangle of the image is shown, where on screen and at which zoom.
#pragma once

#include <cstdint>

namespace display {

struct ImageView {
  int32_t SourceLeft = 0;
  int32_t SourceTop = 0;
  int32_t SourceWidth = 0;
  int32_t SourceHeight = 0;
  int16_t DestX = 0;
  int16_t DestY = 0;
  uint16_t DestWidth = 0;
  uint16_t DestHeight = 0;
  // n > 1: each image pixel covers n x n screen pixels; 1 while reducing;
  // 0 for the whole image.
  uint16_t ZoomIn = 0;
  // n > 1: each screen pixel stands for n x n image pixels; 1 while
  // enlarging; 0 for the whole image.
  uint16_t ZoomOut = 0;
};

// The drawing area and the image size the helpers work against.
struct ViewBounds {
  int left = 0;  // viewport, inclusive corner and size
  int top = 0;
  int width = 0;
  int height = 0;
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
};

// Each returns whether the view changed. n >= 1.
bool ZoomInView(ImageView& view, int n, const ViewBounds& bounds);
bool ZoomOutView(ImageView& view, int n, const ViewBounds& bounds);
bool WholeImageView(ImageView& view, const ViewBounds& bounds);
// Derives the destination rectangle from the source rectangle (keeping its
// proportions, centred in the viewport on multiples of 8) and clamps the
// source into the image.
void FitDestination(ImageView& view, const ViewBounds& bounds);

// The same against the current viewport and the current image.
ViewBounds CurrentViewBounds();
bool ZoomInView(ImageView& view, int n);
bool ZoomOutView(ImageView& view, int n);
bool WholeImageView(ImageView& view);
void FitDestination(ImageView& view);

}  // namespace display
