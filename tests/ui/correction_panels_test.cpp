// The panels of the colour correction dialog: the value lines for one and
// for several channels, the histogram panel's width by screen height, its
// columns grouping the bins, and the curve of the masked channels.
#include "ui/correction_panels.h"

#include <gtest/gtest.h>

#include <string>

namespace ui {
namespace {

using process::ChannelCorrection;
using process::ColourCorrection;

TEST(ValuePanel, ShowsOneChannelOrTheMeanOfSeveral) {
  ColourCorrection c;
  c.channel[0] = {512, 64, 4, 251, 2.0f};
  c.channel[1] = {128, -100, 10, 200, 0.5f};
  c.channel[2] = {256, 9, 0, 255, 1.5f};
  ColourCorrection saturated = c;
  saturated.chroma = 128;
  const ColourCorrection neutral;
  ColourCorrection extreme;
  extreme.channel[0].contrast = 32767;
  extreme.chroma = 32512;
  struct Case {
    const ColourCorrection* correction;
    uint8_t mask;
    const char* lines[3];
  };
  const Case cases[] = {
      {&neutral, 7, {"H:   0% K:    0%", "Min:   0 Max: 255", "\xE7:  1.00 c:  1.00"}},
      {&c, 1, {"H:  25% K:  100%", "Min:   4 Max: 251", "\xE7:  2.00 c:  1.00"}},
      // Percentages are truncated towards zero.
      {&c, 2, {"H: -39% K:  -50%", "Min:  10 Max: 200", "\xE7:  0.50 c:  1.00"}},
      // Red and green: integer means (64 - 100) / 2 = -18, (512 + 128) / 2 =
      // 320, 7, 225; the gamma a real mean.
      {&c, 3, {"H:  -7% K:   25%", "Min:   7 Max: 225", "\xE7:  1.25 c:  1.00"}},
      // Red and blue, green left out: (64 + 9) / 2 = 36.
      {&c, 5, {"H:  14% K:   50%", "Min:   2 Max: 253", "\xE7:  1.75 c:  1.00"}},
      {&saturated, 4, {"H:   3% K:    0%", "Min:   0 Max: 255", "\xE7:  1.50 c:  0.50"}},
      // Values wider than their field widen the line.
      {&extreme, 1, {"H:   0% K: 12699%", "Min:   0 Max: 255", "\xE7:  1.00 c: 127.00"}},
  };
  for (const Case& k : cases) {
    const auto lines = ValuePanelLines(*k.correction, k.mask);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[i], k.lines[i]) << "mask " << int(k.mask);
  }
}

TEST(HistogramPanel, WidthFollowsTheHighestLineNumber) {
  const std::pair<int, int> cases[] = {{199, 64},  {348, 64},  {349, 128}, {479, 128},
                                       {958, 128}, {959, 256}, {1023, 256}};
  for (auto [maxY, width] : cases) EXPECT_EQ(HistogramPanelWidth(maxY), width) << maxY;
}

TEST(HistogramPanel, EachColumnIsTheHighestBinOfItsGroupScaled) {
  uint8_t heights[256] = {};
  heights[1] = 40;
  heights[2] = 200;  // with bin 1 in column 0 when four bins share one
  heights[5] = 127;
  heights[255] = 255;
  const std::vector<int> narrow = HistogramColumns(heights, 64, 64);
  ASSERT_EQ(narrow.size(), 64u);
  EXPECT_EQ(narrow[0], 200 * 64 / 256);
  EXPECT_EQ(narrow[1], 127 * 64 / 256);
  EXPECT_EQ(narrow[2], 0);
  EXPECT_EQ(narrow[63], 255 * 64 / 256);
  const std::vector<int> half = HistogramColumns(heights, 128, 128);
  EXPECT_EQ(half[0], 40 * 128 / 256);
  EXPECT_EQ(half[1], 200 * 128 / 256);
  EXPECT_EQ(half[2], 127 * 128 / 256);
  const std::vector<int> full = HistogramColumns(heights, 256, 256);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(full[i], heights[i]) << i;
}

TEST(HistogramPanel, TheCurveIsTheMeanOfTheMaskedTablesFromInputZeroTo255) {
  std::array<process::ChannelTable, 3> tables{};
  for (int i = 0; i < 256; ++i) {
    tables[0][i] = static_cast<uint8_t>(i);
    tables[1][i] = static_cast<uint8_t>(255 - i);
    tables[2][i] = 30;
  }
  const std::vector<int> all = CurveColumns(tables, 7, 64);
  EXPECT_EQ(all[0], (0 + 255 + 30) / 3);
  EXPECT_EQ(all[63], (255 + 0 + 30) / 3);
  const std::vector<int> red = CurveColumns(tables, 1, 64);
  EXPECT_EQ(red[0], 0);
  EXPECT_EQ(red[21], 21 * 255 / 63);
  EXPECT_EQ(red[63], 255);
  EXPECT_EQ(CurveColumns(tables, 6, 128)[127], 15);
}

}  // namespace
}  // namespace ui
