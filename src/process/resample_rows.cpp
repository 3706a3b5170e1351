#include "process/resample_rows.h"

#include <algorithm>

namespace process {
namespace {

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
    const int32_t weight = static_cast<int32_t>(threshold - acc);
    for (int c = 0; c < kSamples; ++c)
      destination[kSamples * k + c] = Blend(current[c], previous[c], weight, newCount);
    acc += oldCount;
    // The walk advances when the accumulator reaches the threshold; it never
    // runs past the last source pixel.
    while (acc >= threshold && s + 1 < oldCount) {
      ++s;
      previous = current;
      current = source + kSamples * static_cast<int64_t>(s);
      threshold += newCount;
    }
  }
  return kSamples * newCount;
}

int32_t InterpolateRows(const uint8_t* current, const uint8_t* previous, uint8_t* destination,
                        int32_t samples, int32_t weight, int32_t newHeight) {
  for (int32_t i = 0; i < samples; ++i)
    destination[i] = Blend(current[i], previous[i], weight, newHeight);
  return samples;
}

template <int kSamples>
int32_t AverageRow(const uint8_t* source, uint8_t* destination, uint32_t* sums, int32_t oldCount,
                   int32_t newCount, RowStepper& stepper) {
  // Groups of at least one pixel: averaging never widens a row.
  if (oldCount <= 0 || newCount <= 0 || newCount > oldCount) return 0;
  const bool produce = stepper.RowDone;
  int32_t groupStart = 0;
  int64_t closeAt = oldCount;  // (g + 1) * old
  int32_t i = 0;
  for (int32_t g = 0; g < newCount; ++g, closeAt += oldCount) {
    // The group closes at the first 1-based pixel i with i * new >= (g+1) * old.
    while (i < oldCount && int64_t{i + 1} * newCount < closeAt) ++i;
    const int32_t groupEnd = std::min(i, oldCount - 1);
    ++i;
    uint32_t groupSum[kSamples] = {};
    for (int32_t p = groupStart; p <= groupEnd; ++p)
      for (int c = 0; c < kSamples; ++c)
        groupSum[c] += source[kSamples * static_cast<int64_t>(p) + c];
    const uint32_t groupWidth = static_cast<uint32_t>(groupEnd - groupStart + 1);
    for (int c = 0; c < kSamples; ++c) {
      uint32_t& sum = sums[kSamples * g + c];
      if (produce) {
        destination[kSamples * g + c] =
            static_cast<uint8_t>((sum + groupSum[c]) / (stepper.RowsGathered * groupWidth));
        sum = 0;
      } else {
        sum += groupSum[c];
      }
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
