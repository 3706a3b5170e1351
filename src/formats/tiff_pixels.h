// Row conversions the TIFF reader and the LZW decoder share.
#pragma once

#include <cstdint>

namespace formats {

// Reverses the bit order of each byte (FillOrder 2 data).
void ReverseBits(uint8_t* buffer, uint32_t count);

// Turns pixels of four 8-bit samples C, M, Y, K into R, G, B at 3 x pixel
// of the target. Source and target may be the same buffer.
void CmykToRgb(const uint8_t* source, uint8_t* target, uint32_t pixels);

// Keeps the first `kept` of every pixel's `samples` samples of `bits` bits
// (1, 2, 4 or 8), packed from the row start; the bits of a last partial byte
// that no sample fills are cleared. Works in place.
void DropExtraSamples(uint8_t* row, uint32_t pixels, uint32_t bits, uint32_t samples,
                      uint32_t kept);

}  // namespace formats
