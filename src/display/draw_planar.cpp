/*
 * Turns packed 4-bit pixels into four plane rows by OR-ing one table entry per source byte.
 */
#include "display/draw_planar.h"

namespace display {

int32_t ChunkyRowToPlanes(const uint8_t* table, const uint8_t* nibbles, int32_t pixelCount,
                          uint8_t* planes, int32_t planeStride) {
  const int32_t planeBytes = (pixelCount + 7) / 8;
  const int32_t packedBytes = (pixelCount + 1) / 2;
  for (int32_t group = 0; group < planeBytes; ++group) {
    uint8_t plane[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      const int32_t at = 4 * group + k;
      if (at >= packedBytes) break;
      // k picks a 1024-byte sub-table: byte 0x3A at k = 2 reads the entry at (512 + 58) * 4 =
      // 2280.
      const uint8_t* entry = table + (k * 256 + nibbles[at]) * 4;
      for (int p = 0; p < 4; ++p) plane[p] |= entry[p];
    }
    for (int p = 0; p < 4; ++p) planes[p * planeStride + group] = plane[p];
  }
  return planeBytes;
}

}  // namespace display
