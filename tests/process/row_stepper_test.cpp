#include "process/row_stepper.h"

#include <gtest/gtest.h>

#include <vector>

namespace process {
namespace {

// The source row each destination row is paired with: the first source row
// seen together with it, walking as the renderer and Scale do (both rows
// start at 0).
std::vector<int32_t> Pairing(int32_t oldHeight, int32_t newHeight) {
  RowStepper stepper;
  RowStepperInit(stepper, oldHeight, newHeight);
  std::vector<int32_t> shown;
  int32_t source = 0, destination = 0;
  while (source < oldHeight && destination < newHeight) {
    if (destination == static_cast<int32_t>(shown.size())) shown.push_back(source);
    RowStepperAdvance(stepper, source, destination);
  }
  return shown;
}

TEST(RowStepper, PairsRowsByFloorWhenEnlargingAndCeilWhenReducing) {
  const std::pair<int32_t, int32_t> sizes[] = {
      {4, 10}, {10, 4}, {1, 3}, {3, 1}, {7, 7}, {480, 1440}, {1440, 480}, {3000, 768}, {50, 320}};
  for (auto [oldHeight, newHeight] : sizes) {
    std::vector<int32_t> expected;
    for (int64_t k = 0; k < newHeight; ++k) {
      const int64_t product = k * oldHeight;
      expected.push_back(static_cast<int32_t>(
          newHeight > oldHeight ? product / newHeight : (product + newHeight - 1) / newHeight));
    }
    EXPECT_EQ(Pairing(oldHeight, newHeight), expected) << oldHeight << " -> " << newHeight;
  }
  EXPECT_EQ(Pairing(4, 10), (std::vector<int32_t>{0, 0, 0, 1, 1, 2, 2, 2, 3, 3}));
  EXPECT_EQ(Pairing(10, 4), (std::vector<int32_t>{0, 3, 5, 8}));
}

TEST(RowStepper, CountsGatheredRowsAndMarksCompleteRowsWhileReducing) {
  RowStepper stepper;
  RowStepperInit(stepper, 10, 4);
  int32_t source = 0, destination = -1;                 // as Resample starts a reduction
  std::vector<std::pair<int32_t, uint16_t>> completed;  // (destination, rows gathered)
  for (int i = 0; i < 10; ++i) {
    RowStepperAdvance(stepper, source, destination);
    if (stepper.RowDone) {
      completed.emplace_back(destination, stepper.RowsGathered);
      stepper.RowsGathered = 0;  // what the averaging does after producing a row
    }
  }
  // Destination row k takes the source rows up to the first r with
  // r * 4 >= (k + 1) * 10: rows 0-3, 4-5, 6-8 and 9-10 (10 repeats row 9).
  const std::vector<std::pair<int32_t, uint16_t>> expected = {{0, 4}, {1, 2}, {2, 3}, {3, 2}};
  EXPECT_EQ(completed, expected);
}

TEST(RowStepper, EveryAdvanceCompletesARowWhileEnlarging) {
  RowStepper stepper;
  RowStepperInit(stepper, 2, 5);
  int32_t source = 0, destination = 0;
  for (int i = 0; i < 4; ++i) {
    RowStepperAdvance(stepper, source, destination);
    EXPECT_TRUE(stepper.RowDone);
    EXPECT_EQ(stepper.RowsGathered, 1);
  }
  EXPECT_EQ(destination, 4);
  EXPECT_EQ(source, 1);  // floor(4 * 2 / 5)
}

}  // namespace
}  // namespace process
