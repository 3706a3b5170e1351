// Neighbourhood filters of 8-bit grey and RGB images: the mean over an
// n x n window, the threshold smoothing over the same window, and 3 x 3
// convolution kernels. Each streams the image through a few rows and writes
// the result behind it in the line store, one row per source row; on
// failure the image stays as it was.
#pragma once

#include <array>
#include <cstdint>

namespace process {

struct FilterKernel {
  std::array<int16_t, 9> weights;  // row by row
  int16_t divisor;
  int16_t offset;
};

// The kernels of the filter menu's entries 2 to 8: three sharpening, three
// blurring, the emboss.
extern const std::array<FilterKernel, 7> kFilterKernels;

// The image to filter and, on success, where its result lies: start and
// end are the result's bytes in the line store.
struct FilterImage {
  int channel = 0;
  int32_t start = 0, end = 0;
  int32_t width = 0, height = 0, bytesPerRow = 0;
  int bits = 8, samples = 1;
};

// The window of pixel (y, x) covers rows y ... y + n - 1 and columns
// x ... x + n - 1, cut at the right and bottom edges; each sample becomes the
// window's sum divided by its pixel count.
bool MeanFilter(FilterImage& image, int n);
// Each sample becomes the mean of itself and the window's samples that
// differ from it by at most `threshold` (less than it in a cut window).
bool SmoothFilter(FilterImage& image, int n, int threshold);
// offset + (weighted sum of the 3 x 3 neighbourhood) / divisor, truncated
// toward zero and clamped to 0 ... 255. Edge rows are repeated; at the left
// and right edges the window moves inwards.
bool ConvolveFilter(FilterImage& image, const FilterKernel& kernel);

}  // namespace process
