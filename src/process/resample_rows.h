// The row routines of resampling. Each takes the source and destination
// pixel counts of a row and returns the number of bytes it produced; all
// arithmetic is integer, truncating toward zero.
#pragma once

#include <cstdint>

#include "process/row_stepper.h"

namespace process {

// Linear interpolation along a row: destination pixel k shows the source
// at k * old / new - 1 (clamped to pixel 0), so [0, 200] to 4 pixels gives
// [0, 0, 0, 100].
int32_t InterpolateRow8(const uint8_t* source, uint8_t* destination, int32_t oldCount,
                        int32_t newCount);
int32_t InterpolateRowRgb(const uint8_t* source, uint8_t* destination, int32_t oldCount,
                          int32_t newCount);

// Between two interpolated rows: current + (previous - current) * weight /
// newHeight per sample, weight = SrcMark - DstMark of the stepper.
int32_t InterpolateRows8(const uint8_t* current, const uint8_t* previous, uint8_t* destination,
                         int32_t count, int32_t weight, int32_t newHeight);
int32_t InterpolateRowsRgb(const uint8_t* current, const uint8_t* previous, uint8_t* destination,
                           int32_t count, int32_t weight, int32_t newHeight);

// Block averaging. Source pixels form groups (group g covers source pixels
// ceil(g * old / new) ... ceil((g + 1) * old / new) - 1); while the stepper's
// row is not done each group's sum is added to its accumulator, and when it
// is done the destination row is (accumulator + group sum) / (rows gathered
// * group width), after which the accumulators are cleared and RowsGathered
// set to 0. Returns 0 when no row was produced.
int32_t AverageRow8(const uint8_t* source, uint8_t* destination, uint32_t* sums, int32_t oldCount,
                    int32_t newCount, RowStepper& stepper);
int32_t AverageRowRgb(const uint8_t* source, uint8_t* destination, uint32_t* sums, int32_t oldCount,
                      int32_t newCount, RowStepper& stepper);

}  // namespace process
