// The PCX run-length coding. A byte of 192 or more is a count (its low six
// bits) for the byte that follows; any other byte stands for itself. The
// decoder keeps a run that a line leaves unfinished for the next line, as
// readers of the format do; the encoder ends its runs at every line end.
#pragma once

#include <cstdint>

#include "formats/byte_source.h"

namespace formats {

class PcxRunDecoder {
 public:
  // The buffer (at least one byte) holds the bytes read ahead.
  PcxRunDecoder(ByteSource& source, uint8_t* buffer, uint32_t bufferBytes)
      : source_(source), buffer_(buffer), size_(bufferBytes) {}
  // Fills exactly count bytes; false when the source ends first.
  bool Decode(uint8_t* out, uint32_t count);

 private:
  bool Refill();

  ByteSource& source_;
  uint8_t* buffer_;
  uint32_t size_;
  uint32_t pos_ = 0;
  uint32_t end_ = 0;
  uint32_t runLeft_ = 0;
  uint8_t runValue_ = 0;
  bool countPending_ = false;  // a count byte ended the buffer
};

// The most bytes PcxEncodeLine makes of a line of `length` bytes.
constexpr uint32_t PcxEncodeBound(uint32_t length) { return 2 * length; }
// Encodes one line into out (PcxEncodeBound bytes); returns the length.
// Runs are at most 63 bytes long; a single byte below 192 is written as
// itself, everything else as 192 + count and the byte.
uint32_t PcxEncodeLine(const uint8_t* line, uint32_t length, uint8_t* out);

}  // namespace formats
