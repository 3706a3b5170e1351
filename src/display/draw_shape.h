// Lines, rectangles, bars, filled polygons and grey fills in the current
// colour, clipped against the viewport.
#pragma once

#include <cstdint>
#include <functional>

#include "display/draw_state.h"

namespace display {

void Line(int x1, int y1, int x2, int y2);
void LineTo(int x, int y);
void Rectangle(int x1, int y1, int x2, int y2);
void Bar(int x1, int y1, int x2, int y2);
// points: count pairs of x, y; a point with x = 8000h (-32768) starts a new
// part of the outline. Each part is closed.
void FillPolygon(int count, const int16_t* points);
void FillGrey(int x1, int y1, int x2, int y2);
void ClearViewPort();

// The pieces of a line, exposed for their own tests.
struct ClipRect {
  int left, top, right, bottom;
};
// Moves ends that lie outside onto the edges the segment crosses; false
// when neither end lies inside afterwards (nothing to draw).
bool ClipLine(int& x1, int& y1, int& x2, int& y2, const ClipRect& rect);
// The points of a slanted segment (neither horizontal nor vertical) in
// drawing order, starting at the end with the smaller x.
void TraceLine(int x1, int y1, int x2, int y2, const std::function<void(int, int)>& plot);

// What lines clip against: the viewport with clipping on, else the screen.
ClipRect CurrentClipRect();

}  // namespace display
