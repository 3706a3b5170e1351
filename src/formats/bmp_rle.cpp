/*
 * Decodes run-length codes into one row of pixels per call, pulling bytes from the source through
 * a read-ahead buffer. NextRow clears the row first and then overwrites what the codes cover. A
 * delta can reach beyond the current row, so the number of rows to skip and the start column are
 * kept between calls.
 */
#include "formats/bmp_rle.h"

#include <algorithm>
#include <cstring>

namespace formats {

bool Rle8Decoder::Refill() {
  pos_ = 0;
  end_ = source_.Read(buffer_, size_);
  return end_ > 0;
}

bool Rle8Decoder::Bytes(uint8_t* out, uint32_t count) {
  while (count > 0) {
    if (pos_ == end_ && !Refill()) return false;
    const uint32_t n = std::min(count, end_ - pos_);
    std::memcpy(out, buffer_ + pos_, n);
    pos_ += n;
    out += n;
    count -= n;
  }
  return true;
}

Rle8Decoder::Result Rle8Decoder::NextRow(uint8_t* row) {
  std::memset(row, 0, static_cast<size_t>(padded_));
  if (rowsLeft_ <= 0) return Result::kOverrun;
  --rowsLeft_;
  if (ended_) return Result::kOk;
  if (skippedRows_ > 0) {
    --skippedRows_;
    return Result::kOk;
  }
  int32_t x = startX_;
  startX_ = 0;
  for (;;) {
    uint8_t count, value;
    if (!Byte(count) || !Byte(value)) return Result::kEndOfData;
    if (count > 0) {
      if (count > padded_ - x) return Result::kOverrun;
      std::memset(row + x, value, count);
      x += count;
      continue;
    }
    switch (value) {
      case 0:
        return Result::kOk;
      case 1:
        ended_ = true;
        return Result::kOk;
      case 2: {
        uint8_t dx, dy;
        if (!Byte(dx) || !Byte(dy)) return Result::kEndOfData;
        // rowsLeft_ no longer counts this row, so dy can reach the last row but not pass it. With
        // dy = 3 the next two calls return blank rows and the third resumes at column x.
        if (dx > padded_ - x || dy > rowsLeft_) return Result::kOverrun;
        x += dx;
        if (dy == 0) break;
        skippedRows_ = dy - 1;
        startX_ = x;
        return Result::kOk;
      }
      default:
        if (value > padded_ - x) return Result::kOverrun;
        if (!Bytes(row + x, value)) return Result::kEndOfData;
        x += value;
        if (value % 2 != 0 && !Byte(count)) return Result::kEndOfData;
        break;
    }
  }
}

}  // namespace formats
