#include "process/rotate.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "machine/cp437.h"
#include "process/image_rows.h"
#include "process/mirror.h"
#include "process/work_buffer.h"
#include "store/hooks.h"

namespace process {
namespace {

// Destination rows built together: each buffered source row is then visited
// once per block instead of once per destination row.
constexpr int32_t kBlockRows = 64;

// The quarter turn in progress: which source columns the work buffer holds,
// and the block of destination rows built from them.
struct RotateStrip {
  bool active = false;
  int64_t lastColumn = -1;  // last destination row handed out
  int64_t destinationRowSize = 0;
  int32_t columnsPerStrip = 0;
  int32_t plane = -1;  // plane of the loaded strip; -1: none loaded
  int32_t stripFirst = 0, stripCount = 0;
  int64_t stripOffset = 0;  // first source byte of the strip in each row
  int64_t stripBytes = 0;   // bytes of each source row in the buffer
  int bitOffset = 0;        // bits of the first strip byte before the strip
  int64_t blockFirst = -1;
  int32_t blockCount = 0;
  WorkBuffer buffer;
  std::vector<uint8_t> block;
};

RotateStrip Strip;

void EndStrip() {
  Strip.buffer.Release();
  Strip.block = {};
  Strip.active = false;
  Strip.lastColumn = -1;
  Strip.plane = -1;
  Strip.blockFirst = -1;
  Strip.blockCount = 0;
}

bool BeginStrip(const store::ImageDescRecord& d) {
  EndStrip();
  const int pixelBits = PixelBits(d);
  const int64_t height = d.Height;
  // One column of every row must fit: a sub-byte column may straddle a
  // byte boundary only by its position, so two bytes hold it.
  const int64_t columnBytes = pixelBits >= 8 ? pixelBits / 8 : 2;
  if (!Strip.buffer.Take(std::max<int64_t>(kWorkBufferMinimum, height * columnBytes),
                         height * (d.BytesPerRow + 1)))
    return false;
  const int64_t rowRoom = Strip.buffer.Size() / height;
  const int64_t columns =
      pixelBits >= 8 ? rowRoom / (pixelBits / 8) : (rowRoom - 1) * 8 / pixelBits;
  Strip.columnsPerStrip = static_cast<int32_t>(std::clamp<int64_t>(columns, 1, d.Width));
  Strip.destinationRowSize = PackedRowBytes(d, height);
  Strip.block.assign(static_cast<size_t>(kBlockRows * Strip.destinationRowSize), 0);
  Strip.active = true;
  return true;
}

// Loads the strip of `plane` that holds source column `column`. For 90° the
// strips run from the left edge, for 270° from the right edge, so that each
// is used up by consecutive destination rows.
bool LoadStrip(int angleCode, const store::ImageDescRecord& d, int32_t plane, int32_t column) {
  const int32_t n = Strip.columnsPerStrip, width = d.Width;
  int32_t first, count;
  if (angleCode == 1) {
    first = column / n * n;
    count = std::min(n, width - first);
  } else {
    const int32_t last = width - 1 - (width - 1 - column) / n * n;
    first = std::max(0, last - n + 1);
    count = last - first + 1;
  }
  const int pixelBits = PixelBits(d);
  Strip.stripOffset = int64_t{first} * pixelBits / 8;
  Strip.stripBytes = (int64_t{first + count} * pixelBits - 1) / 8 - Strip.stripOffset + 1;
  Strip.bitOffset = static_cast<int>(int64_t{first} * pixelBits % 8);
  const int64_t planeStart = store::ImageStart + int64_t{plane} * d.Height * d.BytesPerRow;
  for (int64_t r = 0; r < d.Height; ++r) {
    if (!ReadImageBytes(planeStart + r * d.BytesPerRow + Strip.stripOffset,
                        Strip.buffer.Data() + r * Strip.stripBytes,
                        static_cast<uint32_t>(Strip.stripBytes))) {
      store::LastErrorText = "Lesefehler"_cp437.Str();
      Strip.plane = -1;
      return false;
    }
  }
  Strip.plane = plane;
  Strip.stripFirst = first;
  Strip.stripCount = count;
  return true;
}

// Copies `count` columns of whole bytes (1 or 3 per pixel) into the block:
// destination row g takes the column at strip byte offset first + step * g,
// walking the buffered rows from `rowStart` by `rowStep`.
template <int kBytes>
void GatherBytes(const uint8_t* rows, int64_t rowStart, int64_t rowStep, int64_t height,
                 int64_t first, int step, int32_t count, uint8_t* block, int64_t blockRow) {
  for (int64_t j = 0; j < height; ++j) {
    const uint8_t* source = rows + (rowStart + j * rowStep) + first * kBytes;
    uint8_t* target = block + j * kBytes;
    for (int32_t g = 0; g < count; ++g) {
      const uint8_t* from = source + int64_t{step} * g * kBytes;
      uint8_t* to = target + g * blockRow;
      if constexpr (kBytes == 1) {
        *to = *from;
      } else {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
      }
    }
  }
}

// The same for 1- and 4-bit pixels, packed from bit 7 down.
void GatherBits(const uint8_t* rows, int64_t rowStart, int64_t rowStep, int64_t height,
                int64_t firstBit, int step, int32_t count, int bits, uint8_t* block,
                int64_t blockRow) {
  const unsigned mask = (1u << bits) - 1;
  for (int64_t j = 0; j < height; ++j) {
    const uint8_t* source = rows + (rowStart + j * rowStep);
    const int64_t targetBit = j * bits;
    const int targetShift = 8 - bits - static_cast<int>(targetBit & 7);
    uint8_t* target = block + (targetBit >> 3);
    for (int32_t g = 0; g < count; ++g) {
      const int64_t bit = firstBit + int64_t{step} * g * bits;
      const unsigned value = (source[bit >> 3] >> (8 - bits - (bit & 7))) & mask;
      target[g * blockRow] |= static_cast<uint8_t>(value << targetShift);
    }
  }
}

bool BuildBlock(int angleCode, int64_t row, const store::ImageDescRecord& d) {
  const int32_t width = d.Width;
  const int32_t plane = static_cast<int32_t>(row / width);
  const int32_t i = static_cast<int32_t>(row % width);
  const int32_t column = angleCode == 1 ? i : width - 1 - i;
  const bool loaded = Strip.plane == plane && column >= Strip.stripFirst &&
                      column < Strip.stripFirst + Strip.stripCount;
  if (!loaded && !LoadStrip(angleCode, d, plane, column)) return false;
  // Consecutive destination rows walk the strip's columns rightwards (90°)
  // or leftwards (270°); the block ends with the strip.
  const int32_t left =
      angleCode == 1 ? Strip.stripFirst + Strip.stripCount - column : column - Strip.stripFirst + 1;
  const int32_t count = std::min({kBlockRows, left, width - i});
  const int step = angleCode == 1 ? 1 : -1;
  const int64_t height = d.Height, rowBytes = Strip.stripBytes;
  // 90°: destination pixel j comes from the bottom row upwards; 270°: from
  // the top row downwards.
  const int64_t rowStart = angleCode == 1 ? (height - 1) * rowBytes : 0;
  const int64_t rowStep = angleCode == 1 ? -rowBytes : rowBytes;
  const int64_t blockRow = Strip.destinationRowSize;
  std::fill(Strip.block.begin(), Strip.block.begin() + count * blockRow, 0);
  const int pixelBits = PixelBits(d);
  const int64_t first = column - Strip.stripFirst;
  const uint8_t* rows = Strip.buffer.Data();
  if (pixelBits == 8) {
    GatherBytes<1>(rows, rowStart, rowStep, height, first, step, count, Strip.block.data(),
                   blockRow);
  } else if (pixelBits == 24) {
    GatherBytes<3>(rows, rowStart, rowStep, height, first, step, count, Strip.block.data(),
                   blockRow);
  } else {
    GatherBits(rows, rowStart, rowStep, height, Strip.bitOffset + first * pixelBits, step, count,
               pixelBits, Strip.block.data(), blockRow);
  }
  Strip.blockFirst = row;
  Strip.blockCount = count;
  return true;
}

bool QuarterTurn(int angleCode, store::ImageDescRecord& d) {
  const int64_t planes = d.Planes > 0 ? d.Planes : 1;
  const int64_t destinationRows = int64_t{d.Width} * planes;
  const int64_t rowSize = PackedRowBytes(d, d.Height);
  if (rowSize * destinationRows > INT32_MAX) {
    store::LastErrorText = "Zuwenig EMS/XMS- oder Plattenspeicher."_cp437.Str();
    return false;
  }
  std::vector<uint8_t> row(static_cast<size_t>(rowSize));
  const int32_t start = NewImageStart();
  for (int64_t i = 0; i < destinationRows; ++i) {
    store::ProgressHook(static_cast<int32_t>(i % d.Width), d.Width);
    if (!RotateBuildRow(angleCode, i, row.data(), d)) {
      EndStrip();
      SeekImageEnd();
      return false;
    }
    if (!WriteImageBytes(start + i * rowSize, row.data(), static_cast<uint32_t>(rowSize))) {
      EndStrip();
      store::LastErrorText = "Zuwenig EMS/XMS- oder Plattenspeicher."_cp437.Str();
      SeekImageEnd();
      return false;
    }
    if (store::AbortHook()) {
      EndStrip();
      store::LastErrorText.clear();
      SeekImageEnd();
      return true;
    }
  }
  store::ImageStart = start;
  store::ImageEnd = static_cast<int32_t>(start + destinationRows * rowSize);
  d.BytesPerRow = static_cast<int32_t>(rowSize);
  std::swap(d.Width, d.Height);
  SeekImageEnd();
  return true;
}

}  // namespace

bool RotateBuildRow(int angleCode, int64_t row, uint8_t* destination,
                    const store::ImageDescRecord& d) {
  if (angleCode != 1 && angleCode != 3) {
    store::LastErrorText = "Falscher Rotationswinkel"_cp437.Str();
    return false;
  }
  if ((row == 0 || !Strip.active) && !BeginStrip(d)) return false;
  if (row < Strip.blockFirst || row >= Strip.blockFirst + Strip.blockCount) {
    if (!BuildBlock(angleCode, row, d)) return false;
  }
  const int64_t size = Strip.destinationRowSize;
  std::memcpy(destination, Strip.block.data() + (row - Strip.blockFirst) * size,
              static_cast<size_t>(size));
  Strip.lastColumn = row;
  const int64_t planes = d.Planes > 0 ? d.Planes : 1;
  if (row == int64_t{d.Width} * planes - 1) EndStrip();
  return true;
}

bool RotateImage(int angleCode, store::ImageDescRecord& d) {
  const int code = ((angleCode % 4) + 4) % 4;
  if (code == 0) return true;
  if (!GeometryLayoutAccepted(d)) return false;
  if (code == 2) return Rotate180(d);
  return QuarterTurn(code, d);
}

}  // namespace process
