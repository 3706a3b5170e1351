// The 8-bit run-length coding of bitmaps, decoded one row at a time in the
// file's order (bottom row first). A pair (n > 0, v) gives n pixels v; the
// escape 0 then 0 ends the row, 0 then 1 ends the bitmap, 0 then 2 with
// (dx, dy) moves right and up, 0 then n >= 3 gives n literal pixels padded
// to an even byte count. Pixels that the data skips are 0. Rows may be coded
// up to their padded length (the stride of an uncompressed 8-bit row), as
// some writers do; the pixels past the width are dropped.
#pragma once

#include <cstdint>

#include "formats/byte_source.h"

namespace formats {

class Rle8Decoder {
 public:
  enum class Result {
    kOk,
    kEndOfData,  // the source ended inside the coded rows
    kOverrun,    // a run, literal or delta that leaves the image
  };

  // The buffer (at least one byte) holds the bytes read ahead.
  Rle8Decoder(ByteSource& source, uint8_t* buffer, uint32_t bufferBytes, int32_t width,
              int32_t height)
      : source_(source),
        buffer_(buffer),
        size_(bufferBytes),
        padded_((width + 3) / 4 * 4),
        rowsLeft_(height) {}

  // Bytes of the row buffer NextRow fills: the width rounded up to 4.
  int32_t RowBytes() const { return padded_; }
  // The next row; its first `width` bytes are the pixels.
  Result NextRow(uint8_t* row);

 private:
  bool Byte(uint8_t& b) {
    if (pos_ == end_ && !Refill()) return false;
    b = buffer_[pos_++];
    return true;
  }
  bool Bytes(uint8_t* out, uint32_t count);
  bool Refill();

  ByteSource& source_;
  uint8_t* buffer_;
  uint32_t size_;
  uint32_t pos_ = 0, end_ = 0;
  int32_t padded_;
  int32_t rowsLeft_;         // rows not yet delivered, this one included
  int32_t skippedRows_ = 0;  // whole rows a delta jumped over
  int32_t startX_ = 0;       // where the row after a delta goes on
  bool ended_ = false;
};

}  // namespace formats
