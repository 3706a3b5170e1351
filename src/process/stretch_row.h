// Nearest-pixel stretching of one packed row from oldCount to newCount
// pixels. Enlarging repeats pixels (destination pixel k shows source pixel
// floor(k * old / new)); reducing or keeping the width skips pixels
// (destination pixel k shows source pixel ceil(k * old / new)).
//
// Each routine returns the number of bytes it produced. Enlarging may work
// in place (source == destination, the buffer large enough for the result);
// reducing may work in place too. Other overlaps are not allowed.
#pragma once

#include <cstdint>

namespace process {

// 1-bit rows, leftmost pixel in bit 7. A last partial byte has its unused
// low bits clear.
int32_t StretchRow1(const uint8_t* source, uint8_t* destination, int32_t oldCount,
                    int32_t newCount);
// 4-bit rows, leftmost pixel in the high nibble. When reducing with an old
// width that is not a multiple of the new one, the row counts as if its
// width were rounded up to an even number (the padding nibble of the last
// byte takes part in the mapping). A last odd pixel leaves the low nibble 0.
int32_t StretchRow4(const uint8_t* source, uint8_t* destination, int32_t oldCount,
                    int32_t newCount);
// One byte per pixel.
int32_t StretchRow8(const uint8_t* source, uint8_t* destination, int32_t oldCount,
                    int32_t newCount);
// Three bytes per pixel, copied together.
int32_t StretchRowRgb(const uint8_t* source, uint8_t* destination, int32_t oldCount,
                      int32_t newCount);

// The source pixel that destination pixel k shows (the mapping above).
int32_t StretchSourcePixel(int32_t k, int32_t oldCount, int32_t newCount);

}  // namespace process
