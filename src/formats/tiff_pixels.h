// Row conversions the TIFF reader and the LZW decoder share.
#pragma once

#include <cstdint>

namespace formats {

// Reverses the bit order of each byte (FillOrder 2 data).
void ReverseBits(uint8_t* buffer, uint32_t count);

// Turns pixels of four 8-bit samples C, M, Y, K into R, G, B at 3 x pixel
// of the target. Source and target may be the same buffer.
void CmykToRgb(const uint8_t* source, uint8_t* target, uint32_t pixels);

}  // namespace formats
