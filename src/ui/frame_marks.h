// Marks drawn by inverting pixels over the shown image (the cut tool picks
// a rectangle with them): a cross hair, a rectangle outline, and the key
// handling that moves a cursor over the image and scrolls the view.
#pragma once

#include <cstdint>

namespace ui {

void CrossHair(int x, int y, int left, int top, int right, int bottom, int step,
               bool waitAndRestore);
void FrameMark(int x1, int y1, int x2, int y2, int step, bool waitAndRestore);

void TrackCursor(int& x, int& y, int left, int top, int right, int bottom, int32_t imageWidth,
                 int32_t imageHeight, int32_t& sourceLeft, int32_t& sourceTop, int32_t sourceWidth,
                 int32_t sourceHeight, int32_t& shiftX, int32_t& shiftY, uint8_t& key,
                 bool& scrolled);

}  // namespace ui
