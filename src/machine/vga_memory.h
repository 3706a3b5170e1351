// The adapter's video memory. The VGA sees it as four planes; it is stored
// interleaved, byte 4 * offset + p holding plane p at that offset, so that
// the four bytes a planar access touches lie together and the packed modes
// of the Super-VGA chips (chain-4 beyond 64 KB, 15/16/24-bit) see the same
// bytes as one linear array.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace machine {

class VideoMemory {
 public:
  // sizeBytes: a power of two, at least 256 KB (four 64 KB planes).
  explicit VideoMemory(uint32_t sizeBytes);

  uint32_t SizeBytes() const { return static_cast<uint32_t>(bytes_.size()); }
  uint32_t PlaneBytes() const { return SizeBytes() / 4; }

  // One plane's byte at a plane offset (wrapping at the plane's size).
  uint8_t Plane(int plane, uint32_t offset) const {
    return bytes_[((offset & planeMask_) << 2) | static_cast<uint32_t>(plane)];
  }
  void SetPlane(int plane, uint32_t offset, uint8_t value) {
    bytes_[((offset & planeMask_) << 2) | static_cast<uint32_t>(plane)] = value;
  }

  // The four planes at an offset: plane p in bits 8p..8p+7.
  uint32_t Planes(uint32_t offset) const {
    uint32_t v;
    std::memcpy(&v, &bytes_[(offset & planeMask_) << 2], 4);
    return FromLittle(v);
  }
  // Stores the planes whose bit is set in planeMask (bit p = plane p).
  void StorePlanes(uint32_t offset, uint32_t value, uint8_t planeMask) {
    uint8_t* p = &bytes_[(offset & planeMask_) << 2];
    for (int plane = 0; plane < 4; ++plane) {
      if (planeMask & (1u << plane)) p[plane] = static_cast<uint8_t>(value >> (8 * plane));
    }
  }

  // The same memory as one linear array (wrapping at its size).
  uint8_t Linear(uint32_t address) const { return bytes_[address & sizeMask_]; }
  void SetLinear(uint32_t address, uint8_t value) { bytes_[address & sizeMask_] = value; }
  // Spans of the linear array, wrapping at its size as Linear does.
  void ReadLinear(uint32_t address, uint8_t* out, size_t count) const;
  void WriteLinear(uint32_t address, const uint8_t* in, size_t count);

  void Clear() { std::fill(bytes_.begin(), bytes_.end(), uint8_t{0}); }

  // The linear array from address on (address below SizeBytes()).
  uint8_t* LinearSpan(uint32_t address) { return bytes_.data() + address; }

  // The bytes themselves, for the scan-out's fast paths.
  const uint8_t* Data() const { return bytes_.data(); }

 private:
  static uint32_t FromLittle(uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
      return v;
    } else {
      return __builtin_bswap32(v);
    }
  }

  std::vector<uint8_t> bytes_;
  uint32_t sizeMask_;
  uint32_t planeMask_;
};

}  // namespace machine
