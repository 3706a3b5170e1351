/*
 * Resizes pixel rows with integer arithmetic, either by blending neighbours or by averaging groups
 * of pixels. Interpolation along a row keeps no state between calls. Averaging spans several
 * calls: the caller's sums collect source rows until the stepper reports a finished row, which is
 * then divided out and the sums cleared. The 8-bit and RGB entry points share templates or a
 * per-sample loop.
 */
#include "process/resample_rows.h"

#include <algorithm>
#include <vector>

namespace process {
namespace {

// A weight equal to the divisor gives previous, and 0 gives current. Weights must stay within that
// range for the result to fit a byte. The product is formed in 32 bits, and truncation pulls the
// result towards current: from 10 to 0 with weight 1 of 3 gives 10 - 3 = 7.
inline uint8_t Blend(int32_t current, int32_t previous, int32_t weight, int32_t divisor) {
  if (previous == current) return static_cast<uint8_t>(current);
  return static_cast<uint8_t>(current + (previous - current) * weight / divisor);
}

template <int kSamples>
int32_t InterpolateRow(const uint8_t* source, uint8_t* destination, int32_t oldCount,
                       int32_t newCount) {
  if (oldCount <= 0 || newCount <= 0) return 0;
  int32_t s = 0;
  const uint8_t* previous = source;
  const uint8_t* current = source;
  int64_t acc = 0, threshold = newCount;
  for (int32_t k = 0; k < newCount; ++k) {
    // Stays between 1 and newCount, as acc is below threshold here and at most newCount behind it.
    // For 2 pixels to 4 the weights run 4, 2, 4, 2, with the step to the second pixel after k = 1.
    const int32_t weight = static_cast<int32_t>(threshold - acc);
    for (int c = 0; c < kSamples; ++c)
      destination[kSamples * k + c] = Blend(current[c], previous[c], weight, newCount);
    acc += oldCount;
    // The walk advances when the accumulator reaches the threshold; it never
    // runs past the last source pixel.
    while (acc >= threshold && s + 1 < oldCount) {
      ++s;
      previous = current;
      // When shrinking, the loop may advance several times, so previous is the direct neighbour of
      // current, not the pixel last used.
      current = source + kSamples * static_cast<int64_t>(s);
      threshold += newCount;
    }
  }
  return kSamples * newCount;
}

// Here samples counts bytes, so RGB callers pass three times the pixel count.
int32_t InterpolateRows(const uint8_t* current, const uint8_t* previous, uint8_t* destination,
                        int32_t samples, int32_t weight, int32_t newHeight) {
  for (int32_t i = 0; i < samples; ++i)
    destination[i] = Blend(current[i], previous[i], weight, newHeight);
  return samples;
}

// The last source pixel of every group of a row from oldCount to newCount
// pixels, kept for the rows that follow with the same counts.
const std::vector<int32_t>& GroupEnds(int32_t oldCount, int32_t newCount) {
  // Only the latest pair of counts is cached, and the returned reference shows those groups only
  // until a call with other counts refills the vector.
  static std::vector<int32_t> ends;
  static int32_t cachedOld = -1, cachedNew = -1;
  if (cachedOld != oldCount || cachedNew != newCount) {
    ends.assign(static_cast<size_t>(newCount), 0);
    int32_t i = 0;
    int64_t closeAt = oldCount;  // (g + 1) * old
    for (int32_t g = 0; g < newCount; ++g, closeAt += oldCount) {
      // The group closes at the first 1-based pixel i with i * new >= (g+1) * old.
      while (i < oldCount && int64_t{i + 1} * newCount < closeAt) ++i;
      // For 5 pixels to 2 the ends are 2 and 4: 3 * 2 is the first product to reach 5, and 5 * 2
      // the first to reach 10.
      ends[static_cast<size_t>(g)] = std::min(i, oldCount - 1);
      ++i;
    }
    cachedOld = oldCount;
    cachedNew = newCount;
  }
  return ends;
}

template <int kSamples>
int32_t AverageRow(const uint8_t* source, uint8_t* destination, uint32_t* sums, int32_t oldCount,
                   int32_t newCount, RowStepper& stepper) {
  // Groups of at least one pixel: averaging never widens a row.
  if (oldCount <= 0 || newCount <= 0 || newCount > oldCount) return 0;
  const std::vector<int32_t>& ends = GroupEnds(oldCount, newCount);
  // RowDone must be set before the call for the finishing source row, which is still added in
  // below.
  const bool produce = stepper.RowDone;
  int32_t groupStart = 0;
  for (int32_t g = 0; g < newCount; ++g) {
    const int32_t groupEnd = ends[static_cast<size_t>(g)];
    // Scalar sums, so that they stay in registers.
    uint32_t s0 = 0, s1 = 0, s2 = 0;
    const uint8_t* p = source + kSamples * static_cast<int64_t>(groupStart);
    for (int32_t n = groupEnd - groupStart + 1; n > 0; --n, p += kSamples) {
      s0 += p[0];
      if constexpr (kSamples == 3) {
        s1 += p[1];
        s2 += p[2];
      }
    }
    const uint32_t groupSum[3] = {s0, s1, s2};
    uint32_t* sum = sums + kSamples * static_cast<int64_t>(g);
    if (produce) {
      // RowsGathered must already count the current row. Two rows with group sums 300 and 330 over
      // 3 pixels give 630 / 6 = 105. The 32-bit sums hold up to 16843009 samples of 255.
      const uint32_t divisor =
          stepper.RowsGathered * static_cast<uint32_t>(groupEnd - groupStart + 1);
      for (int c = 0; c < kSamples; ++c) {
        destination[kSamples * static_cast<int64_t>(g) + c] =
            static_cast<uint8_t>((sum[c] + groupSum[c]) / divisor);
        // Cleared for the next destination row; before the very first row the caller must supply
        // zeroed sums.
        sum[c] = 0;
      }
    } else {
      for (int c = 0; c < kSamples; ++c) sum[c] += groupSum[c];
    }
    groupStart = groupEnd + 1;
  }
  if (!produce) return 0;
  stepper.RowsGathered = 0;
  return kSamples * newCount;
}

}  // namespace

int32_t InterpolateRow8(const uint8_t* source, uint8_t* destination, int32_t oldCount,
                        int32_t newCount) {
  return InterpolateRow<1>(source, destination, oldCount, newCount);
}

int32_t InterpolateRowRgb(const uint8_t* source, uint8_t* destination, int32_t oldCount,
                          int32_t newCount) {
  return InterpolateRow<3>(source, destination, oldCount, newCount);
}

int32_t InterpolateRows8(const uint8_t* current, const uint8_t* previous, uint8_t* destination,
                         int32_t count, int32_t weight, int32_t newHeight) {
  return InterpolateRows(current, previous, destination, count, weight, newHeight);
}

int32_t InterpolateRowsRgb(const uint8_t* current, const uint8_t* previous, uint8_t* destination,
                           int32_t count, int32_t weight, int32_t newHeight) {
  return InterpolateRows(current, previous, destination, 3 * count, weight, newHeight);
}

int32_t AverageRow8(const uint8_t* source, uint8_t* destination, uint32_t* sums, int32_t oldCount,
                    int32_t newCount, RowStepper& stepper) {
  return AverageRow<1>(source, destination, sums, oldCount, newCount, stepper);
}

int32_t AverageRowRgb(const uint8_t* source, uint8_t* destination, uint32_t* sums, int32_t oldCount,
                      int32_t newCount, RowStepper& stepper) {
  return AverageRow<3>(source, destination, sums, oldCount, newCount, stepper);
}

}  // namespace process
