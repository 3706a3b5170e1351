// The reduced copy of a true-colour image that the colour correction dialog
// shows: its size, read from the store with the row pairing and the
// nearest-pixel stretch of the scale command, and its rows corrected
// through the current tables for showing.
#pragma once

#include <cstdint>

#include "process/colour_correction.h"

namespace process {

struct PreviewSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const PreviewSize&) const = default;
};

// The image reduced by f = 1 / sqrt(height x bytes per row / 65520), at
// most 1, so that the preview holds about one 64-KB segment of pixels.
PreviewSize PreviewSizeFor(int32_t width, int32_t height, int32_t bytesPerRow);
// The size made smaller, keeping its shape, until it fits into the room;
// never below one pixel either way.
PreviewSize FitPreview(PreviewSize size, int32_t roomWidth, int32_t roomHeight);

// Reads the current 24-bit image into rgb (3 x width x height bytes, rows
// top first); row must hold one stored row (BytesPerRow). False with the
// store's error when a row could not be read.
bool ReadPreview(PreviewSize size, uint8_t* rgb, uint8_t* row);

// What a preview row looks like once the correction is applied: each
// channel of `tableMask` through its table, then the chrominance when it is
// not 1.0 (all three tables then, as the chrominance mixes the channels).
void CorrectPreviewRow(const uint8_t* in, uint8_t* out, int32_t count, uint8_t tableMask,
                       const CorrectionStateRecord& state, const LumaTables& luma);

}  // namespace process
