/*
 * Works out the layout in millimetres, without any state: the area limits the default width, the
 * height follows from the width, and both give the centred offsets, which can then be turned to
 * paper coordinates.
 */
#include "print/page_layout.h"

#include <cmath>
#include <utility>

namespace print {

PrintableArea AreaOf(const PrintSettings& s, const Paper& paper, bool landscape) {
  PrintableArea a{paper.width - s.marginLeft - s.marginRight,
                  paper.height - s.marginTop - s.marginBottom};
  if (landscape) std::swap(a.width, a.height);
  return a;
}

double DefaultWidth(const PrintableArea& a, double stretch, int32_t imageWidth,
                    int32_t imageHeight) {
  if (imageWidth <= 0 || imageHeight <= 0 || stretch == 0 || !std::isfinite(stretch)) return 0;
  double w = a.width;
  // For an area of 190 x 277, stretch 1 and an image of 1000 x 2000, full width would need 380 mm
  // of height, so the width becomes 277 * 1000 / 2000 = 138.5.
  if (stretch * w * imageHeight / imageWidth > a.height)
    w = a.height * imageWidth / imageHeight / stretch;
  return std::isfinite(w) && w > 0 ? w : 0;
}

double HeightFor(double width, double stretch, int32_t imageWidth, int32_t imageHeight) {
  if (imageWidth <= 0) return 0;
  const double h = stretch * width * imageHeight / imageWidth;
  return std::isfinite(h) ? h : 0;
}

Offsets CentredOffsets(const PrintSettings& s, const PrintableArea& a, double width, double height,
                       bool landscape) {
  if (landscape)
    return {s.marginBottom + (a.width - width) / 2, s.marginRight + (a.height + height) / 2};
  return {s.marginLeft + (a.width - width) / 2, s.marginBottom + (a.height + height) / 2};
}

// On paper 210 wide, (30, 150) becomes (60, 30).
Offsets TurnedOffsets(const Offsets& o, const Paper& paper) { return {paper.width - o.y, o.x}; }

}  // namespace print
