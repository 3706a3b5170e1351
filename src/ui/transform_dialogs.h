// The dialogs of the geometric commands on the graphics screen: scaling and
// resampling with their size and resolution fields, rotation, mirroring,
// and the cut with its frame chosen over the shown image. Each sets
// ImageModified when the image changed and shows LastErrorText on failure.
#pragma once

#include <cstdint>

#include "display/render_view.h"

namespace ui {

// True when the image was changed or keeps its size (a resolution change
// alone); false after Esc, a refusal or a failure.
bool ScaleDialog(bool resample);
// Angle code 1, 2 or 3 (90°, 180°, 270° clockwise).
bool RotateDialog(int angleCode);
// 0 = left-right, 1 = top-bottom.
bool MirrorDialog(int direction);

// The frame over the shown image: left, top, width and height in image
// pixels; false after Esc. The view may scroll while the frame is chosen.
bool ChooseCutFrame(display::ImageView& view, int32_t& left, int32_t& top, int32_t& width,
                    int32_t& height);
// The frame chosen and cut out; true when the image changed.
bool CutDialog(display::ImageView& view);

// Set while the macro recorder records: the cut then warns about Shift.
extern bool (*MacroRecordingHook)();

}  // namespace ui
