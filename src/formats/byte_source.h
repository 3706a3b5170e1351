// Where a decoder takes its compressed bytes from. The TIFF reader points it
// at the image file (with bit reversal for FillOrder 2), the GIF reader at
// its open file; tests and fuzz targets at a memory buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace formats {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to count bytes; returns how many were read (0 at the end).
  virtual uint32_t Read(uint8_t* buffer, uint32_t count) = 0;
};

// A source over bytes held in memory.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint32_t Read(uint8_t* buffer, uint32_t count) override {
    size_t n = std::min<size_t>(count, bytes_.size() - pos_);
    if (n > 0) std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return static_cast<uint32_t>(n);
  }
  size_t Position() const { return pos_; }
  void Seek(size_t pos) { pos_ = std::min(pos, bytes_.size()); }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

}  // namespace formats
