// The rows of the mode test's gradient: six parts from blue through cyan,
// green, yellow, red and magenta back to blue, raised by the row's
// brightness and clamped.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "config/mode_test.h"

namespace {

using Rgb = std::array<int, 3>;

Rgb At(const std::vector<uint8_t>& row, int x) {
  return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
}

TEST(ModeGradient, EachPartStartsAtItsStopAndRunsHalfwayToTheNext) {
  const std::vector<uint8_t> row = config::GradientRow(300, 0);
  ASSERT_EQ(row.size(), 900u);
  const Rgb stops[] = {{0, 0, 255},   {0, 255, 255}, {0, 255, 0},
                       {255, 255, 0}, {255, 0, 0},   {255, 0, 255}};
  for (int part = 0; part < 6; ++part) EXPECT_EQ(At(row, 50 * part), stops[part]) << part;
  EXPECT_EQ(At(row, 25), (Rgb{0, 127, 255}));   // blue to cyan
  EXPECT_EQ(At(row, 275), (Rgb{128, 0, 255}));  // magenta back to blue
  EXPECT_EQ(At(row, 299), (Rgb{6, 0, 255}));
}

TEST(ModeGradient, BrightnessRaisesOrLowersEveryComponentWithinRange) {
  EXPECT_EQ(At(config::GradientRow(300, 100), 0), (Rgb{100, 100, 255}));
  EXPECT_EQ(At(config::GradientRow(300, -100), 100), (Rgb{0, 155, 0}));
  for (int brightness : {255, -255}) {
    const std::vector<uint8_t> row = config::GradientRow(301, brightness);
    for (uint8_t v : row) ASSERT_EQ(v, brightness > 0 ? 255 : 0) << brightness;
  }
}

TEST(ModeGradient, AnOddWidthIsFilledToItsLastPixel) {
  // 7 pixels: parts of 1 or 2 pixels, the last one ending near blue.
  const std::vector<uint8_t> row = config::GradientRow(7, 0);
  ASSERT_EQ(row.size(), 21u);
  EXPECT_EQ(At(row, 0), (Rgb{0, 0, 255}));
  EXPECT_EQ(At(row, 5), (Rgb{255, 0, 255}));
  EXPECT_EQ(At(row, 6), (Rgb{128, 0, 255}));
}

}  // namespace
