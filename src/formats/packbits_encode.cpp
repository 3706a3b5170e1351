#include "formats/packbits_encode.h"

#include <algorithm>

namespace formats {

uint32_t PackbitsEncodeRow(const uint8_t* row, uint32_t length, uint8_t* packed) {
  uint32_t out = 0;
  uint32_t i = 0;
  while (i < length) {
    const uint8_t b = row[i];
    const uint32_t limit = std::min<uint32_t>(length - 1 - i, 127);
    uint32_t same = 0;
    while (same < limit && row[i + 1 + same] == b) ++same;
    if (same > 0) {
      // A repeat: 257 - control copies of the byte.
      packed[out++] = static_cast<uint8_t>(256 - same);
      packed[out++] = b;
      i += same + 1;
      continue;
    }
    // A literal run, ended before three equal bytes that a repeat codes
    // better.
    uint32_t count = 1;
    while (count - 1 < limit) {
      const uint32_t k = i + count;
      if (k + 2 < length && row[k] == row[k + 1] && row[k + 1] == row[k + 2]) break;
      ++count;
    }
    packed[out++] = static_cast<uint8_t>(count - 1);
    std::copy(row + i, row + i + count, packed + out);
    out += count;
    i += count;
  }
  return out;
}

}  // namespace formats
