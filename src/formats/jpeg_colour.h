// YCbCr to RGB as JFIF defines it: R = Y + 1.402 (Cr - 128),
// G = Y - 0.34414 (Cb - 128) - 0.71414 (Cr - 128), B = Y + 1.772 (Cb - 128),
// each through a 256-entry table of rounded values and clamped to 0..255.
// Chrominance of a subsampled image is repeated for the luminance pixels
// it covers.
#pragma once

#include <array>
#include <cstdint>

namespace formats {

struct JpegColourTables {
  std::array<int16_t, 256> crToR{}, cbToG{}, crToG{}, cbToB{};
  JpegColourTables();
};
extern const JpegColourTables kJpegColour;

// One row of `width` RGB pixels (3 bytes each) from a luminance row and
// chrominance rows; each chrominance sample covers 1 << hShift pixels.
void JpegRowToRgb(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t width, int hShift,
                  uint8_t* rgb);

}  // namespace formats
