#include "process/scale.h"

#include <algorithm>
#include <vector>

#include "machine/cp437.h"
#include "process/image_rows.h"
#include "process/resample_rows.h"
#include "process/row_stepper.h"
#include "process/stretch_row.h"
#include "store/hooks.h"

namespace process {
namespace {

using RowRoutine = int32_t (*)(const uint8_t*, uint8_t*, int32_t, int32_t);

void Unsupported() { store::LastErrorText = "Bilddatenformat nicht unterstützt"_cp437.Str(); }
void StoreFull() { store::LastErrorText = "Zuwenig EMS/XMS- oder Plattenspeicher."_cp437.Str(); }

bool SingleRowLayout(const store::ImageDescRecord& d) {
  return d.Planes <= 1 && d.Width > 0 && d.Height > 0 &&
         d.BytesPerRow == PackedRowBytes(d, d.Width);
}

RowRoutine StretchFor(const store::ImageDescRecord& d) {
  if (d.SamplesPerPixel == 3) return d.BitsPerSample == 8 ? StretchRowRgb : nullptr;
  if (d.SamplesPerPixel != 1) return nullptr;
  switch (d.BitsPerSample) {
    case 1:
      return StretchRow1;
    case 4:
      return StretchRow4;
    case 8:
      return StretchRow8;
    default:
      return nullptr;
  }
}

// The new image's place, its rows and its end, shared by both commands.
class NewImage {
 public:
  NewImage(int64_t rowSize) : start_(NewImageStart()), rowSize_(rowSize) {}
  bool Fits(int32_t newHeight) const { return start_ + rowSize_ * newHeight <= INT32_MAX; }
  bool Write(int32_t row, const uint8_t* bytes) {
    if (!WriteImageBytes(start_ + row * rowSize_, bytes, static_cast<uint32_t>(rowSize_))) {
      StoreFull();
      return false;
    }
    lastWritten_ = row;
    return true;
  }
  int32_t LastWritten() const { return lastWritten_; }
  void Finish(store::ImageDescRecord& d, int32_t newWidth) {
    d.Width = newWidth;
    d.Height = lastWritten_ + 1;
    d.BytesPerRow = static_cast<int32_t>(rowSize_);
    store::ImageStart = static_cast<int32_t>(start_);
    store::ImageEnd = static_cast<int32_t>(start_ + rowSize_ * d.Height);
    SeekImageEnd();
  }

 private:
  int64_t start_;
  int64_t rowSize_;
  int32_t lastWritten_ = -1;
};

bool ReadRow(const store::ImageDescRecord& d, int32_t row, uint8_t* buffer) {
  if (ReadImageBytes(store::ImageStart + int64_t{row} * d.BytesPerRow, buffer,
                     static_cast<uint32_t>(d.BytesPerRow)))
    return true;
  store::LastErrorText = "Lesefehler"_cp437.Str();
  return false;
}

// Failure leaves the image where it was; the channel goes back behind it.
bool Fail() {
  SeekImageEnd();
  return false;
}

// Destination row k shows source row ceil(k * old / new) (reducing) or
// floor(k * old / new) (enlarging), each made by `routine` from its source
// row. Source rows are read only when a destination row needs them.
bool PairRows(store::ImageDescRecord& d, int32_t newWidth, int32_t newHeight, RowRoutine routine) {
  NewImage image(PackedRowBytes(d, newWidth));
  if (!image.Fits(newHeight)) return StoreFull(), Fail();
  std::vector<uint8_t> source(static_cast<size_t>(d.BytesPerRow));
  // The routines may write up to a whole byte beyond a sub-byte row.
  std::vector<uint8_t> destination(static_cast<size_t>(PackedRowBytes(d, newWidth)) + 4);
  RowStepper stepper;
  RowStepperInit(stepper, d.Height, newHeight);
  int32_t sourceRow = 0, destinationRow = 0, lastRead = -1;
  while (sourceRow < d.Height && destinationRow < newHeight) {
    if (sourceRow != lastRead && destinationRow != image.LastWritten()) {
      store::ProgressHook(sourceRow, d.Height - 1);
      if (!ReadRow(d, sourceRow, source.data())) return Fail();
      lastRead = sourceRow;
      routine(source.data(), destination.data(), d.Width, newWidth);
    }
    if (destinationRow != image.LastWritten()) {
      if (!image.Write(destinationRow, destination.data())) return Fail();
    }
    if (store::AbortHook()) return Fail();
    RowStepperAdvance(stepper, sourceRow, destinationRow);
  }
  image.Finish(d, newWidth);
  return true;
}

// Interpolating on read and averaging blocks, streamed with the row
// stepper: the height grows (interpolation between rows, or block averages
// of one row each when the width shrinks), or the width shrinks or the
// height shrinks (block averages).
bool InterpolateOrAverage(store::ImageDescRecord& d, int32_t newWidth, int32_t newHeight,
                          bool interpolateOnRead, bool average) {
  const int samples = d.SamplesPerPixel == 3 ? 3 : 1;
  const int64_t rowSize = PackedRowBytes(d, newWidth);
  NewImage image(rowSize);
  if (!image.Fits(newHeight)) return StoreFull(), Fail();
  std::vector<uint8_t> source(static_cast<size_t>(d.BytesPerRow));
  std::vector<uint8_t> destination(static_cast<size_t>(rowSize));
  std::vector<uint8_t> rows(static_cast<size_t>(2 * rowSize));
  std::vector<uint32_t> sums(static_cast<size_t>(rowSize));
  uint8_t* current = rows.data();
  uint8_t* previous = rows.data() + rowSize;
  RowStepper stepper;
  RowStepperInit(stepper, d.Height, newHeight);
  // While the height grows every advance completes a row; so does the
  // start, so that destination row 0 is source row 0's average alone.
  if (stepper.enlarging) stepper.RowDone = true;
  int32_t sourceRow = 0, lastRead = -1;
  int32_t destinationRow = newHeight <= d.Height ? -1 : 0;
  const RowRoutine interpolate = samples == 3 ? InterpolateRowRgb : InterpolateRow8;
  while (destinationRow < newHeight) {
    if (sourceRow != lastRead && sourceRow < d.Height) {
      store::ProgressHook(sourceRow, d.Height - 1);
      if (!ReadRow(d, sourceRow, source.data())) return Fail();
      if (interpolateOnRead) {
        std::swap(current, previous);
        interpolate(source.data(), current, d.Width, newWidth);
        if (image.LastWritten() < 0) std::copy_n(current, rowSize, previous);
      }
      lastRead = sourceRow;
    }
    if (average) {
      if (samples == 3) {
        AverageRowRgb(source.data(), destination.data(), sums.data(), d.Width, newWidth, stepper);
      } else {
        AverageRow8(source.data(), destination.data(), sums.data(), d.Width, newWidth, stepper);
      }
    } else {
      InterpolateRows8(current, previous, destination.data(), static_cast<int32_t>(rowSize),
                       stepper.SrcMark - stepper.DstMark, newHeight);
    }
    if (destinationRow >= 0 && destinationRow != image.LastWritten()) {
      if (!image.Write(destinationRow, destination.data())) return Fail();
      if (store::AbortHook()) return Fail();
    }
    RowStepperAdvance(stepper, sourceRow, destinationRow);
  }
  image.Finish(d, newWidth);
  return true;
}

}  // namespace

bool ScaleImage(store::ImageDescRecord& d, int32_t newWidth, int32_t newHeight) {
  const RowRoutine routine = StretchFor(d);
  if (!routine || !SingleRowLayout(d) || newWidth <= 0 || newHeight <= 0) {
    Unsupported();
    return false;
  }
  return PairRows(d, newWidth, newHeight, routine);
}

bool ResampleImage(store::ImageDescRecord& d, int32_t newWidth, int32_t newHeight) {
  if (d.BitsPerSample != 8 || d.Photometric == 3) return ScaleImage(d, newWidth, newHeight);
  if (newWidth <= 0 || newHeight <= 0 || !SingleRowLayout(d) ||
      (d.SamplesPerPixel != 1 && d.SamplesPerPixel != 3)) {
    Unsupported();
    return false;
  }
  if (int64_t{d.Height / newHeight} * (d.Width / newWidth) > 256) {
    store::LastErrorText = "Bitte in zwei Schritten verkleinern"_cp437.Str();
    return false;
  }
  const int32_t oldWidth = d.Width, oldHeight = d.Height;
  const bool interpolateOnRead =
      newHeight > oldHeight || (newHeight == oldHeight && newWidth > oldWidth);
  const bool average = newWidth < oldWidth || (newWidth == oldWidth && newHeight < oldHeight);
  // A wider row with the same or fewer rows: each destination row is the
  // interpolated source row that the row pairing of scaling gives it.
  if (newWidth > oldWidth && newHeight <= oldHeight) {
    return PairRows(d, newWidth, newHeight,
                    d.SamplesPerPixel == 3 ? InterpolateRowRgb : InterpolateRow8);
  }
  // The same size: the rows as they are.
  if (!interpolateOnRead && !average) return PairRows(d, newWidth, newHeight, StretchFor(d));
  return InterpolateOrAverage(d, newWidth, newHeight, interpolateOnRead, average);
}

}  // namespace process
