/*
 * Reorders pixels inside the stored image without building a second copy. Mirroring handles one
 * row at a time, while the flip and the half turn share ExchangeRows, which swaps blocks of rows
 * between the two ends and works towards the middle. All of them first pass the layout check,
 * whose exact row size the offset arithmetic relies on, and leave the channel behind the image
 * once they have started reading.
 */
#include "process/mirror.h"

#include <algorithm>
#include <vector>

#include "machine/cp437.h"
#include "process/image_rows.h"
#include "process/row_reverse.h"
#include "process/work_buffer.h"
#include "store/hooks.h"

namespace process {
namespace {

// Blocks that stay in the cache: a larger buffer only adds memory traffic.
constexpr uint64_t kFlipBufferWanted = 512u << 10;

int32_t PlaneCount(const store::ImageDescRecord& d) { return d.Planes > 0 ? d.Planes : 1; }

bool ExchangeRows(store::ImageDescRecord& d, bool reverseEach) {
  if (!GeometryLayoutAccepted(d)) return false;
  const int64_t bpr = d.BytesPerRow;
  const int32_t height = d.Height;
  const int pixelBits = PixelBits(d);
  WorkBuffer buffer;
  // The least size asked for holds one row from each end. The wish is capped at what a whole plane
  // needs: 5 rows make a top half of 3, so 6 rows of buffer.
  if (!buffer.Take(std::max<uint64_t>(kWorkBufferMinimum, 2 * bpr),
                   std::min<uint64_t>(kFlipBufferWanted, 2 * bpr * ((height + 1) / 2))))
    return false;
  // One half of the buffer serves each end. This must come to at least 1, or m would never
  // advance.
  const int32_t blockRows = static_cast<int32_t>(buffer.Size() / bpr / 2);
  const int32_t topHalf = (height + 1) / 2;
  uint8_t* top = buffer.Data();
  int32_t written = 0;
  for (int32_t plane = 0; plane < PlaneCount(d); ++plane) {
    // Planes lie one behind the other, so each is flipped within its own range of rows.
    const int64_t planeStart = store::ImageStart + int64_t{plane} * height * bpr;
    auto rowAt = [&](int64_t row) { return planeStart + row * bpr; };
    for (int32_t m = 0; m < topHalf;) {
      const int32_t k = std::min(blockRows, topHalf - m);
      uint8_t* bottom = top + int64_t{k} * bpr;
      const uint32_t blockBytes = static_cast<uint32_t>(k * bpr);
      // Both blocks are read before either is written. With 5 rows and k = 3 they are rows 0-2 and
      // 2-4: the middle row is in both and is written back to its own place twice.
      if (!ReadImageBytes(rowAt(m), top, blockBytes) ||
          !ReadImageBytes(rowAt(height - m - k), bottom, blockBytes)) {
        store::LastErrorText = "Lesefehler"_cp437.Str();
        SeekImageEnd();
        return false;
      }
      if (reverseEach) {
        // The bottom block follows the top one directly, so 2 * k rows cover both. Each copy of a
        // shared middle row is reversed once.
        for (int32_t i = 0; i < 2 * k; ++i) ReverseRow(top + int64_t{i} * bpr, d.Width, pixelBits);
      }
      // The bottom block goes to the top, the top block to the bottom,
      // each in reverse row order.
      for (int32_t i = 0; i < k; ++i) {
        store::ProgressHook(written++, height * PlaneCount(d) - 1);
        WriteImageBytes(rowAt(m + i), bottom + int64_t{k - 1 - i} * bpr,
                        static_cast<uint32_t>(bpr));
      }
      for (int32_t i = 0; i < k; ++i) {
        store::ProgressHook(written++, height * PlaneCount(d) - 1);
        WriteImageBytes(rowAt(height - m - k + i), top + int64_t{k - 1 - i} * bpr,
                        static_cast<uint32_t>(bpr));
      }
      m += k;
    }
  }
  SeekImageEnd();
  return true;
}

}  // namespace

bool GeometryLayoutAccepted(const store::ImageDescRecord& d) {
  const int bits = PixelBits(d);
  // A single sample spread over several planes gives 0 bits through the integer division in
  // PixelBits and is refused here.
  const bool layout =
      (d.SamplesPerPixel == 1 && (bits == 1 || bits == 4 || bits == 8)) ||
      (d.SamplesPerPixel == 3 && d.BitsPerSample == 8 && (d.Planes <= 1 || d.Planes == 3));
  // Rows must be packed without padding, since positions are computed as row * BytesPerRow.
  if (!layout || d.Width <= 0 || d.Height <= 0 || d.BytesPerRow != PackedRowBytes(d, d.Width)) {
    store::LastErrorText = "Bilddatenformat nicht unterstützt"_cp437.Str();
    return false;
  }
  return true;
}

bool MirrorRows(store::ImageDescRecord& d) {
  if (!GeometryLayoutAccepted(d)) return false;
  const int64_t bpr = d.BytesPerRow;
  // Mirroring stays within a row, so the planes can be walked as one long run of rows.
  const int64_t rows = int64_t{d.Height} * PlaneCount(d);
  std::vector<uint8_t> row(static_cast<size_t>(bpr));
  const int pixelBits = PixelBits(d);
  for (int64_t y = 0; y < rows; ++y) {
    store::ProgressHook(static_cast<int32_t>(y), static_cast<int32_t>(rows - 1));
    const int64_t at = store::ImageStart + y * bpr;
    if (!ReadImageBytes(at, row.data(), static_cast<uint32_t>(bpr))) {
      store::LastErrorText = "Lesefehler"_cp437.Str();
      SeekImageEnd();
      return false;
    }
    ReverseRow(row.data(), d.Width, pixelBits);
    WriteImageBytes(at, row.data(), static_cast<uint32_t>(bpr));
  }
  SeekImageEnd();
  return true;
}

bool FlipRows(store::ImageDescRecord& d) { return ExchangeRows(d, false); }

bool Rotate180(store::ImageDescRecord& d) { return ExchangeRows(d, true); }

}  // namespace process
