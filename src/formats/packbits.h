// Reads Packbits-coded bytes (TIFF compression 32773) from a source.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/byte_source.h"

namespace formats {

class PackbitsReader {
 public:
  explicit PackbitsReader(ByteSource& source) : source_(source), input_(kBlock) {}

  // Forgets buffered input and any run in progress (a strip start).
  void Reset();
  // Decodes the next count bytes into out; false when the input ends first.
  bool Fill(uint8_t* out, uint32_t count);

 private:
  static constexpr uint32_t kBlock = 2048;
  bool NextInput(uint8_t& b);

  ByteSource& source_;
  std::vector<uint8_t> input_;
  uint32_t fill_ = kBlock;
  uint32_t pos_ = kBlock;
  uint32_t repeat_ = 0;
  uint32_t literal_ = 0;
  uint8_t repeated_ = 0;
};

}  // namespace formats
