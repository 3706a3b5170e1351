// Rows of 4-bit pixels packed two per byte (first pixel in the high nibble)
// turned into the four bit rows the planes of a 16-colour screen hold.
#pragma once

#include <cstdint>

namespace display {

// Converts pixelCount pixels through the 4096-byte chunky-to-planar table
// that entering graphics builds (four sub-tables, one per position k of a
// byte within its group of four, of 256 entries of four bytes; byte p of an
// entry is the group's contribution to plane p). Plane p's row starts at
// planes + p * planeStride and takes (pixelCount + 7) / 8 bytes; a last,
// incomplete group is completed with zero bytes. Returns that length.
int32_t ChunkyRowToPlanes(const uint8_t* table, const uint8_t* nibbles, int32_t pixelCount,
                          uint8_t* planes, int32_t planeStride);

}  // namespace display
