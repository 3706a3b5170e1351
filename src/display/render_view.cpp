/*
 * Works out which part of the image is shown and where it lands on screen. The zoom helpers resize
 * the source rectangle around its old centre, and WholeImageView sets it to the full image; none
 * of them touches the destination. The source may then reach outside the image, so FitDestination
 * has to run afterwards to trim it and derive the destination. The overloads without bounds read
 * the global viewport and image description anew on each call.
 */
#include "display/render_view.h"

#include <algorithm>

#include "display/draw_state.h"
#include "store/image_desc.h"

namespace display {

namespace {

// Centres a source rectangle of the given size on the old view's centre,
// with the left edge on a multiple of 8 (whole bytes of 1- and 4-bit rows).
void Recentre(ImageView& view, int32_t width, int32_t height) {
  const int32_t centreX = (view.SourceWidth >> 1) + view.SourceLeft;
  const int32_t centreY = (view.SourceHeight >> 1) + view.SourceTop;
  view.SourceWidth = width;
  view.SourceHeight = height;
  // The mask rounds down, below zero too (-3 gives -8). Example: left 100 and width 640 put the
  // centre at 420; a new width of 213 gives 420 - 106 = 314, rounded to 312.
  view.SourceLeft = (centreX - (width >> 1)) & ~int32_t{7};
  view.SourceTop = centreY - (height >> 1);
}

// If high were below low, low would win.
int32_t Clamp(int32_t value, int32_t low, int32_t high) {
  return std::max(low, std::min(value, high));
}

}  // namespace

bool ZoomInView(ImageView& view, int n, const ViewBounds& bounds) {
  // Keeps the divisions below from dividing by zero.
  n = std::max(n, 1);
  // A factor beyond the viewport would leave no image pixel to show.
  Recentre(view, std::max(bounds.width / n, 1), std::max(bounds.height / n, 1));
  // The result tells only whether the zoom factors differ; the source rectangle has been rewritten
  // either way.
  const bool changed = !(view.ZoomIn == n && view.ZoomOut == 1);
  view.ZoomIn = static_cast<uint16_t>(n);
  view.ZoomOut = 1;
  return changed;
}

bool ZoomOutView(ImageView& view, int n, const ViewBounds& bounds) {
  n = std::max(n, 1);
  // 32-bit products: FitDestination cuts the source to the image anyway.
  Recentre(view, bounds.width * n, bounds.height * n);
  const bool changed = !(view.ZoomIn == 1 && view.ZoomOut == n);
  view.ZoomIn = 1;
  view.ZoomOut = static_cast<uint16_t>(n);
  return changed;
}

bool WholeImageView(ImageView& view, const ViewBounds& bounds) {
  view.ZoomIn = 0;
  view.ZoomOut = 0;
  // Once FitDestination has clamped the view, a source as large as the image starts at 0, 0, so
  // the offsets need no test. The zoom fields are already 0 even when this returns false.
  if (view.SourceWidth == bounds.imageWidth && view.SourceHeight == bounds.imageHeight &&
      (view.DestWidth == bounds.width || view.DestHeight == bounds.height)) {
    return false;
  }
  view.SourceLeft = 0;
  view.SourceTop = 0;
  view.SourceWidth = bounds.imageWidth;
  view.SourceHeight = bounds.imageHeight;
  return true;
}

void FitDestination(ImageView& view, const ViewBounds& bounds) {
  const int64_t vpW = bounds.width, vpH = bounds.height;
  int64_t destWidth = vpW, destHeight = vpH;
  view.DestX = static_cast<int16_t>(bounds.left);
  view.DestY = static_cast<int16_t>(bounds.top);
  // The source rectangle stays untouched here; the return also keeps zero sizes out of the
  // divisions below.
  if (bounds.imageWidth <= 0 || bounds.imageHeight <= 0 || vpW <= 0 || vpH <= 0) {
    view.DestWidth = view.DestHeight = 0;  // nothing to show
    return;
  }
  view.SourceWidth = std::max(view.SourceWidth, int32_t{1});
  view.SourceHeight = std::max(view.SourceHeight, int32_t{1});
  if (view.SourceWidth > bounds.imageWidth) {
    // The destination shrinks in the ratio by which the source is cut, so the scale stays the
    // same. It must be computed before SourceWidth is overwritten: viewport 640, source 1280,
    // image 800 gives 640 * 800 / 1280 = 400.
    destWidth = std::max<int64_t>(1, vpW * bounds.imageWidth / view.SourceWidth);
    view.SourceWidth = bounds.imageWidth;
  }
  if (view.SourceHeight > bounds.imageHeight) {
    destHeight = std::max<int64_t>(1, vpH * bounds.imageHeight / view.SourceHeight);
    view.SourceHeight = bounds.imageHeight;
  }
  // q is the source height that destHeight would cover at the horizontal scale. An 800 x 400
  // source in a 640 x 480 viewport gives q = 600, more than 400, so the height drops to 640 * 400
  // / 800 = 320. When q is too small, the width shrinks instead.
  const int64_t q = destHeight * view.SourceWidth / destWidth;
  if (q > view.SourceHeight) {
    destHeight = destWidth * view.SourceHeight / view.SourceWidth;
  } else if (q < view.SourceHeight) {
    destWidth = destHeight * view.SourceWidth / view.SourceHeight;
  }
  // A very long and thin image keeps at least one screen row or column.
  destWidth = std::max<int64_t>(destWidth, 1);
  destHeight = std::max<int64_t>(destHeight, 1);
  // The source is no larger than the image by now, so the upper limit cannot be negative.
  view.SourceLeft = Clamp(view.SourceLeft, 0, bounds.imageWidth - view.SourceWidth);
  view.SourceTop = Clamp(view.SourceTop, 0, bounds.imageHeight - view.SourceHeight);
  view.DestWidth = static_cast<uint16_t>(destWidth);
  view.DestHeight = static_cast<uint16_t>(destHeight);
  // A destination as wide as the viewport keeps the viewport's own left edge, unrounded.
  if (destWidth < vpW) {
    view.DestX = static_cast<int16_t>((bounds.left + (vpW >> 1) - (destWidth >> 1)) & ~int64_t{7});
  }
  if (destHeight < vpH) {
    view.DestY = static_cast<int16_t>((bounds.top + (vpH >> 1) - (destHeight >> 1)) & ~int64_t{7});
  }
}

// The viewport corners are inclusive, hence the + 1: 0 to 639 is 640 pixels.
ViewBounds CurrentViewBounds() {
  const Viewport& v = Drawing.view;
  return {v.x1,
          v.y1,
          v.x2 - v.x1 + 1,
          v.y2 - v.y1 + 1,
          store::ImageDesc.Width,
          store::ImageDesc.Height};
}

bool ZoomInView(ImageView& view, int n) { return ZoomInView(view, n, CurrentViewBounds()); }
bool ZoomOutView(ImageView& view, int n) { return ZoomOutView(view, n, CurrentViewBounds()); }
bool WholeImageView(ImageView& view) { return WholeImageView(view, CurrentViewBounds()); }
void FitDestination(ImageView& view) { FitDestination(view, CurrentViewBounds()); }

}  // namespace display
