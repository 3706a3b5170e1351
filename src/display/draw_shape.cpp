/*
 * Draws outlines and filled areas by reducing them to horizontal runs through HLine and, for
 * vertical and slanted lines, to single points through Plot. Line clips its ends first and then
 * picks the cheapest of the three ways; LineTo and Rectangle are chains of Line calls that pass
 * the current position along in Drawing. FillPolygon collects edges, then pairs their crossings
 * row by row. The colour comes from the shared Drawing state, except in FillGrey, which sends
 * ready-made 24-bit rows.
 */
#include "display/draw_shape.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "display/draw_pixel.h"
#include "display/draw_screen.h"
#include "display/render_image.h"
#include "machine/machine.h"

namespace display {

namespace {

bool Inside(int x, int y, const ClipRect& r) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// The end's other coordinate where the segment meets an edge, rounded as
// the floating-point interpolation rounds (half away from zero).
int Interpolate(int edge, int fromOther, int toEnd, int otherA, int otherB) {
  // The ends lie on different sides of the edge, so the divisor can't be 0. For (0,-10) to (20,10)
  // and top 0, t is -10 / -20 = 0.5 and x becomes 20 + 0.5 * -20 = 10.
  const double t = static_cast<double>(edge - fromOther) / (toEnd - fromOther);
  return otherA + static_cast<int>(std::lround(t * (otherB - otherA)));
}

// Moves an end only if the other one is on the inner side of the same edge. A segment wholly
// beyond one edge therefore keeps both ends outside, which is how ClipLine recognises it. The left
// and right tests work on the x that the top and bottom tests may just have changed.
void ClipEnd(int& xe, int& ye, int xo, int yo, const ClipRect& r) {
  if (ye < r.top && yo >= r.top) {
    xe = Interpolate(r.top, yo, ye, xo, xe);
    ye = r.top;
  } else if (ye > r.bottom && yo <= r.bottom) {
    xe = Interpolate(r.bottom, yo, ye, xo, xe);
    ye = r.bottom;
  }
  if (xe < r.left && xo >= r.left) {
    ye = Interpolate(r.left, xo, xe, yo, ye);
    xe = r.left;
  } else if (xe > r.right && xo <= r.right) {
    ye = Interpolate(r.right, xo, xe, yo, ye);
    xe = r.right;
  }
}

// Plots through the 16-colour set/reset logic where the adapter takes it.
class FastPlanarScope {
 public:
  FastPlanarScope() {
    if (Graphics.fastPlanarWrites && Screen.screenBits == 4) {
      BeginFastPlanar(static_cast<uint8_t>(Drawing.colourIndex & 0x0F));
      active_ = true;
    }
  }
  // Restores the registers on each way out of Line, including the early return for vertical lines.
  ~FastPlanarScope() {
    if (active_) EndFastPlanar();
  }
  FastPlanarScope(const FastPlanarScope&) = delete;
  FastPlanarScope& operator=(const FastPlanarScope&) = delete;

 private:
  bool active_ = false;
};

}  // namespace

ClipRect CurrentClipRect() {
  if (Drawing.view.clip) {
    return {Drawing.view.x1, Drawing.view.y1, Drawing.view.x2, Drawing.view.y2};
  }
  return {0, 0, Graphics.maxX, Graphics.maxY};
}

bool ClipLine(int& x1, int& y1, int& x2, int& y2, const ClipRect& rect) {
  ClipEnd(x1, y1, x2, y2, rect);
  ClipEnd(x2, y2, x1, y1, rect);
  return Inside(x1, y1, rect) || Inside(x2, y2, rect);
}

void TraceLine(int x1, int y1, int x2, int y2, const std::function<void(int, int)>& plot) {
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int s = y2 > y1 ? 1 : -1;
  const int dx = x2 - x1, dy = std::abs(y2 - y1);
  const int n = std::max(dx, dy);
  // e decides which axis moves: x steps while e < dx, y whenever e has reached dx. The longer axis
  // moves every time, so n steps reach the far end. From (0,0) to (4,2), e starts at 2 and the
  // points are (0,0), (1,1), (2,1), (3,2), (4,2).
  int e = n / 2, x = x1, y = y1;
  plot(x, y);
  for (int i = 0; i < n; ++i) {
    if (e < dx) {
      e += dy;
      ++x;
    }
    if (e >= dx) {
      e -= dx;
      y += s;
    }
    plot(x, y);
  }
}

void Line(int x1, int y1, int x2, int y2) {
  const ClipRect rect = CurrentClipRect();
  if (!ClipLine(x1, y1, x2, y2, rect)) return;
  if (y1 == y2) {
    HLine(std::min(x1, x2), std::max(x1, x2), y1);
    return;
  }
  // Rounding at the edges can leave a far end one step outside; such points
  // are not plotted.
  auto plot = [&](int x, int y) {
    if (Inside(x, y, rect)) Plot(x, y);
  };
  // Opened after the horizontal case, so that HLine runs with the registers in their normal state.
  FastPlanarScope fast;
  if (x1 == x2) {
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) plot(x1, y);
    return;
  }
  TraceLine(x1, y1, x2, y2, plot);
}

void LineTo(int x, int y) {
  Line(Drawing.x, Drawing.y, x, y);
  // Goes to the requested end, not the clipped one, so the next LineTo continues the true outline
  // even off the screen.
  MoveTo(x, y);
}

void Rectangle(int x1, int y1, int x2, int y2) {
  // LineTo moves the current position, so it is kept here and put back at the end.
  const int16_t keptX = Drawing.x, keptY = Drawing.y;
  MoveTo(x1, y1);
  LineTo(x2, y1);
  LineTo(x2, y2);
  LineTo(x1, y2);
  LineTo(x1, y1);
  MoveTo(keptX, keptY);
}

void Bar(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const ClipRect r = CurrentClipRect();
  x1 = std::max(x1, r.left), x2 = std::min(x2, r.right);
  y1 = std::max(y1, r.top), y2 = std::min(y2, r.bottom);
  if (x1 > x2 || y1 > y2) return;
  for (int y = y1; y <= y2; ++y) HLine(x1, x2, y);
}

void FillPolygon(int count, const int16_t* points) {
  if (count <= 0) return;
  // The work area: 56 bytes per point, or all that is free.
  machine::Heap& heap = machine::Machine::Current().ProgramHeap();
  const uint64_t wanted = static_cast<uint64_t>(count) * 56;
  const uint64_t size = std::min<uint64_t>(wanted, heap.LargestFreeBlock());
  void* work = size > 0 ? heap.Allocate(size) : nullptr;
  if (!work) return;
  // Only the size of the work area matters; its bytes are never used. At 28 bytes a point, a full
  // area covers twice the count and changes nothing, while 140 free bytes cut a 10-point outline
  // to its first 5 points. With nothing free, no polygon is drawn.
  count = static_cast<int>(std::min<uint64_t>(count, size / 28));

  struct Edge {
    int x1, y1, x2, y2;  // y1 < y2
  };
  std::vector<Edge> edges, flat;
  auto addEdge = [&](int ax, int ay, int bx, int by) {
    if (ay == by) {
      // Horizontal edges add no crossings; they are drawn as they are.
      flat.push_back({std::min(ax, bx), ay, std::max(ax, bx), by});
      return;
    }
    if (ay > by) {
      std::swap(ax, bx);
      std::swap(ay, by);
    }
    edges.push_back({ax, ay, bx, by});
  };
  int minY = INT32_MAX, maxY = INT32_MIN;
  int partStartX = 0, partStartY = 0, lastX = 0, lastY = 0;
  bool inPart = false;
  for (int i = 0; i < count; ++i) {
    const int px = points[2 * i], py = points[2 * i + 1];
    if (px == -32768) {
      // Closes the part before the separator. A part of one point closes onto itself and ends up
      // in flat as a single pixel.
      if (inPart) addEdge(lastX, lastY, partStartX, partStartY);
      inPart = false;
      continue;
    }
    // Skips a repeated point, which would only add a zero-length edge.
    if (inPart && px == lastX && py == lastY) continue;
    minY = std::min(minY, py);
    maxY = std::max(maxY, py);
    if (inPart) {
      addEdge(lastX, lastY, px, py);
    } else {
      partStartX = px, partStartY = py;
      inPart = true;
    }
    lastX = px, lastY = py;
  }
  if (inPart) addEdge(lastX, lastY, partStartX, partStartY);

  const ClipRect clip = CurrentClipRect();
  std::vector<int> crossings;
  // With no usable point minY stays above maxY, and the loop doesn't run.
  for (int y = std::max(minY, clip.top); y <= std::min(maxY, clip.bottom); ++y) {
    crossings.clear();
    for (const Edge& e : edges) {
      // Half-open, so that a vertex between two edges counts once.
      if (y < e.y1 || y >= e.y2) continue;
      const int64_t num = static_cast<int64_t>(y - e.y1) * (e.x2 - e.x1);
      const int64_t den = e.y2 - e.y1;
      // x on the edge, rounded half up as an error-term walk rounds.
      const int64_t twice = 2 * num + (num >= 0 ? den : -den);
      // Division truncates toward zero, so half the divisor is added with the sign of num: an
      // offset of 1.5 from e.x1 becomes 2, and -1.5 becomes -2.
      crossings.push_back(e.x1 + static_cast<int>(twice / (2 * den)));
    }
    std::sort(crossings.begin(), crossings.end());
    // Closed parts cross a row an even number of times, so sorted crossings pair up as enter and
    // leave. Where two parts overlap, this even-odd pairing leaves a hole.
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const int from = std::max(crossings[i], clip.left);
      const int to = std::min(crossings[i + 1], clip.right);
      if (from <= to) HLine(from, to, y);
    }
  }
  // The outline's horizontal edges and its bottom vertices, which the
  // half-open rows leave out.
  for (const Edge& e : flat) {
    if (e.y1 >= clip.top && e.y1 <= clip.bottom) HLine(e.x1, e.x2, e.y1);
  }
  for (const Edge& e : edges) {
    if (e.y2 >= clip.top && e.y2 <= clip.bottom) HLine(e.x2, e.x2, e.y2);
  }
  heap.Free(work);
}

void FillGrey(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const ClipRect r = CurrentClipRect();
  x1 = std::max(x1, r.left), x2 = std::min(x2, r.right);
  y1 = std::max(y1, r.top), y2 = std::min(y2, r.bottom);
  if (x1 > x2 || y1 > y2) return;
  constexpr int kPiece = 256;
  uint8_t grey[3 * kPiece];
  std::fill(std::begin(grey), std::end(grey), 128);
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; x += kPiece) {
      // Each piece starts again at the front of the same grey buffer, so a row of any width needs
      // only 768 bytes: 0..599 goes out as 0..255, 256..511 and 512..599.
      PutImageRowAs(24, x, std::min(x2, x + kPiece - 1), y, grey);
    }
  }
}

void ClearViewPort() {
  const uint16_t keptIndex = Drawing.colourIndex;
  const RgbColour keptRgb = Drawing.colourRgb;
  SetRgbColour({0, 0, 0});
  const Viewport v = Drawing.view;
  for (int y = v.y1; y <= v.y2; ++y) HLine(v.x1, v.x2, y);
  // SetRgbColour changed both forms of the colour. Putting them back directly keeps an index that
  // a new nearest-colour or dither computation might not reproduce.
  Drawing.colourIndex = keptIndex;
  Drawing.colourRgb = keptRgb;
}

}  // namespace display
