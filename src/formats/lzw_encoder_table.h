// The dictionary of the TIFF and GIF LZW encoders.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace formats {

// The dictionary of the encoder: an open-addressing table, probed linearly,
// that maps (prefix code, byte) to the code of that string. A slot holds the
// generation in its upper 32 bits, then the 20-bit key and the 12-bit code;
// a slot of an older generation is free, so a Clear only bumps the
// generation. The roots are not stored: the code of a one-byte string is the
// byte itself.
class LzwEncoderTable {
 public:
  static constexpr uint32_t kBits = 13;
  static constexpr uint32_t kSlots = 1u << kBits;  // at most 4090 entries: about half full
  static constexpr uint32_t kMask = kSlots - 1;
  static constexpr uint16_t kNotFound = 0xFFFF;

  void Clear() {
    if (++generation_ == 0) {
      std::fill(std::begin(slots_), std::end(slots_), uint64_t{0});
      generation_ = 1;
    }
  }

  // The code of (prefix, byte), or kNotFound with `slot` set to the free
  // slot where it would go.
  uint16_t Find(uint16_t prefix, uint8_t byte, uint32_t& slot) const {
    const uint32_t key = (uint32_t{prefix} << 8) | byte;
    const uint64_t tag = (uint64_t{generation_} << 32) | (uint64_t{key} << 12);
    uint32_t h = (key * 0x9E3779B1u) >> (32 - kBits);
    for (;;) {
      const uint64_t s = slots_[h];
      if ((s & ~uint64_t{0xFFF}) == tag) return static_cast<uint16_t>(s & 0xFFF);
      if ((s >> 32) != generation_) {
        slot = h;
        return kNotFound;
      }
      h = (h + 1) & kMask;
    }
  }

  void Insert(uint32_t slot, uint16_t prefix, uint8_t byte, uint16_t code) {
    const uint32_t key = (uint32_t{prefix} << 8) | byte;
    slots_[slot] = (uint64_t{generation_} << 32) | (uint64_t{key} << 12) | code;
  }

 private:
  uint64_t slots_[kSlots] = {};
  uint32_t generation_ = 0;
};

}  // namespace formats
