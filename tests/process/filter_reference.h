// The neighbourhood filters computed pixel by pixel from their
// definitions (the window hanging to the lower right, the kernel table, the
// edge rules), as references for the filter tests.
#pragma once

#include <algorithm>
#include <cstdlib>

#include "process/image_store_fixture.h"

namespace process_testing {

// The kernels as the filter menu lists them (entries 2 to 8).
inline constexpr int kWeights[7][9] = {
    {0, -1, 0, -1, 10, -1, 0, -1, 0}, {0, -1, 0, -1, 9, -1, 0, -1, 0},
    {0, -1, 0, -1, 7, -1, 0, -1, 0},  {1, 2, 1, 2, 8, 2, 1, 2, 1},
    {1, 2, 1, 2, 2, 2, 1, 2, 1},      {1, 2, 1, 2, 1, 2, 1, 2, 1},
    {-1, 0, 0, 0, 0, 0, 0, 0, 1}};
inline constexpr int kDivisors[7] = {6, 5, 3, 20, 14, 13, 1};
inline constexpr int kOffsets[7] = {0, 0, 0, 0, 0, 0, 128};

inline Image Convolved(Image s, int entry) {
  Image t = s;
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x)
      for (int c = 0; c < s.samples; ++c) {
        // Rows repeat at the top and bottom; the column window moves inwards.
        const int32_t left = x == 0 ? 0 : x == s.width - 1 ? s.width - 3 : x - 1;
        int sum = 0;
        for (int dy = 0; dy < 3; ++dy)
          for (int dx = 0; dx < 3; ++dx) {
            const int32_t yy = std::clamp(y - 1 + dy, 0, s.height - 1);
            sum += kWeights[entry][dy * 3 + dx] * s.At(left + dx, yy, c);
          }
        t.At(x, y, c) =
            static_cast<uint8_t>(std::clamp(kOffsets[entry] + sum / kDivisors[entry], 0, 255));
      }
  return t;
}

inline Image Meaned(Image s, int n) {
  Image t = s;
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x)
      for (int c = 0; c < s.samples; ++c) {
        int sum = 0, count = 0;
        for (int32_t yy = y; yy < std::min(y + n, s.height); ++yy)
          for (int32_t xx = x; xx < std::min(x + n, s.width); ++xx) sum += s.At(xx, yy, c), ++count;
        t.At(x, y, c) = static_cast<uint8_t>(sum / count);
      }
  return t;
}

inline Image Smoothed(Image s, int n, int threshold) {
  Image t = s;
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x)
      for (int c = 0; c < s.samples; ++c) {
        const bool full = y + n <= s.height && x + n <= s.width;
        const int centre = s.At(x, y, c);
        int sum = centre, count = 1;
        for (int32_t yy = y; yy < std::min(y + n, s.height); ++yy)
          for (int32_t xx = x; xx < std::min(x + n, s.width); ++xx) {
            const int d = std::abs(centre - s.At(xx, yy, c));
            if (full ? d <= threshold : d < threshold) sum += s.At(xx, yy, c), ++count;
          }
        t.At(x, y, c) = static_cast<uint8_t>(sum / count);
      }
  return t;
}

}  // namespace process_testing
