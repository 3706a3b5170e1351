/*
 * Scales a true-colour image down into a small RGB buffer and corrects rows of pixels for showing.
 * PreviewSizeFor picks a size from the stored byte count, FitPreview shrinks it to a given room,
 * and ReadPreview fills a buffer of the chosen size from the line store. CorrectPreviewRow works
 * only on its arguments, so changed tables need no second ReadPreview.
 */
#include "process/correction_preview.h"

#include <algorithm>
#include <cmath>

#include "process/image_rows.h"
#include "process/row_stepper.h"
#include "process/stretch_row.h"
#include "store/image_desc.h"

namespace process {

namespace {
constexpr double kPreviewBytes = 65520;
}

PreviewSize PreviewSizeFor(int32_t width, int32_t height, int32_t bytesPerRow) {
  if (width <= 0 || height <= 0 || bytesPerRow <= 0) return {};
  const double bytes = double(height) * double(bytesPerRow);
  // The square root spreads the reduction over both sides: 1000 x 800 at 3000 bytes a row is
  // 2,400,000 bytes, so f is about 0.165 and the result 165 x 132. The casts truncate, so a very
  // thin image can get a side of 0, which FitPreview raises to 1.
  const double f = std::min(1.0, 1.0 / std::sqrt(bytes / kPreviewBytes));
  return {static_cast<int32_t>(f * width), static_cast<int32_t>(f * height)};
}

PreviewSize FitPreview(PreviewSize size, int32_t roomWidth, int32_t roomHeight) {
  size.width = std::max<int32_t>(size.width, 1);
  size.height = std::max<int32_t>(size.height, 1);
  roomWidth = std::max<int32_t>(roomWidth, 1);
  roomHeight = std::max<int32_t>(roomHeight, 1);
  if (size.width <= roomWidth && size.height <= roomHeight) return size;
  // The smaller of the two ratios, in integers: width / height kept.
  if (int64_t{size.width} * roomHeight > int64_t{size.height} * roomWidth) {
    // For 300 x 200 into 150 x 150, 45000 > 30000, so the width limits and the height becomes 200
    // * 150 / 300 = 100.
    size.height = static_cast<int32_t>(int64_t{size.height} * roomWidth / size.width);
    size.width = roomWidth;
  } else {
    size.width = static_cast<int32_t>(int64_t{size.width} * roomHeight / size.height);
    size.height = roomHeight;
  }
  // The division can round a thin side down to 0.
  size.width = std::clamp<int32_t>(size.width, 1, roomWidth);
  size.height = std::clamp<int32_t>(size.height, 1, roomHeight);
  return size;
}

bool ReadPreview(PreviewSize size, uint8_t* rgb, uint8_t* row) {
  const store::ImageDescRecord& d = store::ImageDesc;
  const uint32_t rowBytes = static_cast<uint32_t>(3 * int64_t{d.Width});
  const size_t previewRowBytes = 3 * static_cast<size_t>(size.width);
  RowStepper stepper;
  RowStepperInit(stepper, d.Height, size.height);
  int32_t source = 0, destination = 0, written = -1;
  while (source < d.Height && destination < size.height) {
    // When source rows share a preview row, only the first is read and stretched; -1 at the start
    // lets row 0 through.
    if (destination != written) {
      const int64_t at = store::ImageStart + int64_t{source} * d.BytesPerRow;
      if (!ReadImageBytes(at, row, rowBytes)) {
        if (store::LastErrorText.empty()) store::LastErrorText = "Lesefehler";
        SeekImageEnd();
        return false;
      }
      StretchRowRgb(row, rgb + destination * previewRowBytes, d.Width, size.width);
      written = destination;
    }
    RowStepperAdvance(stepper, source, destination);
  }
  // A preview taller than the pairing reached repeats its last row.
  for (int32_t y = written + 1; y < size.height && written >= 0; ++y)
    std::copy_n(rgb + written * previewRowBytes, previewRowBytes, rgb + y * previewRowBytes);
  SeekImageEnd();
  return written >= 0;
}

// Each pixel is copied before it is written, so in and out may be the same buffer.
void CorrectPreviewRow(const uint8_t* in, uint8_t* out, int32_t count, uint8_t tableMask,
                       const CorrectionStateRecord& state, const LumaTables& luma) {
  const int chroma = state.current.chroma;
  const uint8_t mask = chroma != 256 ? uint8_t{7} : tableMask;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t c[3] = {in[3 * i], in[3 * i + 1], in[3 * i + 2]};
    for (int ch = 0; ch < 3; ++ch)
      if (mask >> ch & 1) c[ch] = state.tables[ch][c[ch]];
    ApplyChroma(c[0], c[1], c[2], chroma, luma);
    out[3 * i] = c[0];
    out[3 * i + 1] = c[1];
    out[3 * i + 2] = c[2];
  }
}

}  // namespace process
