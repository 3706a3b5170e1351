// YCbCr to RGB as JFIF defines it: R = Y + 1.402 (Cr - 128),
// G = Y - 0.34414 (Cb - 128) - 0.71414 (Cr - 128), B = Y + 1.772 (Cb - 128),
// each through a 256-entry table of rounded values and clamped to 0..255.
// Chrominance of a subsampled image is repeated for the luminance pixels
// it covers.
//
// A row is converted in two steps: the chrominance terms of each pixel
// from the tables, shared by the two rows of 4:2:0; then the sums with the
// luminance, eight pixels at a time.
#pragma once

#include <array>
#include <cstdint>

namespace formats {

struct JpegColourTables {
  std::array<int16_t, 256> crToR{}, cbToG{}, crToG{}, cbToB{};
  JpegColourTables();
};
extern const JpegColourTables kJpegColour;

// The terms added to Y for red and blue and subtracted for green, one per
// pixel, from `samples` chrominance samples that each cover 1 << hShift
// pixels (hShift 0 or 1).
void JpegChromaTerms(const uint8_t* cb, const uint8_t* cr, int32_t samples, int hShift,
                     int16_t* red, int16_t* green, int16_t* blue);

// Pixels are converted in groups of eight: the luminance row and the terms
// must hold a multiple of eight at or above `width`, and `rgb` room for as
// many pixels plus kJpegRgbSlack bytes.
constexpr int32_t kJpegRgbSlack = 1;
void JpegTermsToRgb(const uint8_t* y, const int16_t* red, const int16_t* green, const int16_t* blue,
                    int32_t width, uint8_t* rgb);

}  // namespace formats
