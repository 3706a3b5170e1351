/*
 * Turns the code counts and values of one table into direct lookups for short codes and per-length
 * limits for longer ones, in a single walk over the sixteen lengths.
 */
#include "formats/jpeg_huffman.h"

namespace formats {

bool BuildJpegHuffmanTable(std::span<const uint8_t, 16> counts, std::span<const uint8_t> values,
                           JpegHuffmanTable& t) {
  int total = 0;
  for (uint8_t c : counts) total += c;
  if (total > 256 || static_cast<size_t>(total) > values.size()) return false;

  // From here on a failure leaves the table undefined; the return above leaves the old one intact.
  t = JpegHuffmanTable{};
  for (int i = 0; i < total; ++i) t.values[i] = values[i];

  // Canonical codes: consecutive within a length, doubled at each step to
  // the next length (T.81 Annex C).
  uint32_t code = 0;
  int index = 0;
  for (int length = 1; length <= 16; ++length) {
    const int n = counts[length - 1];
    // With two codes of length 2 and none of length 1, length 3 starts at code 4 and index 2: the
    // offset is -2, and code 5 selects values[3].
    t.valueOffset[length] = index - static_cast<int32_t>(code);
    if (code + n > (1u << length)) return false;
    for (int i = 0; i < n; ++i, ++index, ++code) {
      if (length > JpegHuffmanTable::kLookupBits) continue;
      const int spare = JpegHuffmanTable::kLookupBits - length;
      const uint8_t value = t.values[index];
      const uint32_t first = code << spare;
      for (uint32_t fill = 0; fill < (1u << spare); ++fill) {
        t.lookup[first | fill] = static_cast<uint16_t>(length << 8 | value);
        // The coefficient bits follow the code inside the same 10 bits.
        const int run = value >> 4, size = value & 15;
        if (size == 0 || length + size > JpegHuffmanTable::kLookupBits) continue;
        const uint32_t raw = (fill >> (spare - size)) & ((1u << size) - 1);
        const int32_t coefficient = ExtendJpegValue(raw, size);
        // Multiplying keeps the sign above the low byte, which holds the run and a bit total of at
        // most 10.
        t.acLookup[first | fill] = coefficient * 256 + (run << 4 | (length + size));
      }
    }
    t.maxCode[length] = n > 0 ? static_cast<int32_t>(code) - 1 : -1;
    code <<= 1;
  }
  t.defined = true;
  return true;
}

}  // namespace formats
