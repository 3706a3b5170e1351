// Huffman tables of sequential JPEG: built from the 16 code counts and the
// values of a DHT segment. Codes of up to 10 bits are found with one lookup
// of the next 10 bits; longer ones by comparing against the largest code of
// each length from 11 bits up. AC tables also get a lookup that yields the
// run, the coefficient and the bits used when code and coefficient bits
// together fit into the 10 bits.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace formats {

struct JpegHuffmanTable {
  static constexpr int kLookupBits = 10;
  static constexpr int kLookupSize = 1 << kLookupBits;

  bool defined = false;
  // By the next 10 bits: code length << 8 | value; 0 when the code is longer.
  std::array<uint16_t, kLookupSize> lookup{};
  // By the next 10 bits, AC tables only: coefficient << 8 | run << 4 | bits
  // used by code and coefficient; 0 when they do not fit into 10 bits.
  std::array<int32_t, kLookupSize> acLookup{};
  // Per code length 1..16: the largest code (-1: none) and the offset that
  // turns a code of that length into an index into `values`.
  std::array<int32_t, 17> maxCode{};
  std::array<int32_t, 17> valueOffset{};
  std::array<uint8_t, 256> values{};
};

// False when the counts add up to more than 256 values, or to more codes
// than their lengths can hold.
bool BuildJpegHuffmanTable(std::span<const uint8_t, 16> counts, std::span<const uint8_t> values,
                           JpegHuffmanTable& table);

// The signed value of `bits` coefficient bits read as `raw` (T.81 F.2.2.1).
inline int32_t ExtendJpegValue(uint32_t raw, int bits) {
  return raw < (1u << (bits - 1)) ? static_cast<int32_t>(raw) - (1 << bits) + 1
                                  : static_cast<int32_t>(raw);
}

}  // namespace formats
