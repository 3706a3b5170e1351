// The GIF LZW decoder on arbitrary data sub-blocks: the first byte is the
// minimum code size, the second the row length.
#include <cstddef>
#include <cstdint>

#include "formats/lzw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t m = static_cast<uint8_t>(1 + data[0] % 11);
  uint16_t rowLength = static_cast<uint16_t>(1 + data[1] * 3);
  formats::MemorySource source({data + 2, size - 2});
  int rows = 0;
  uint8_t sum = 0;
  formats::GifLzwDecode(m, rowLength, source, [&](const uint8_t* row) {
    for (uint16_t i = 0; i < rowLength; ++i) sum ^= row[i];
    return ++rows < 100000;
  });
  return sum == 0x5A && rows == -1;  // keeps the checksum alive
}
