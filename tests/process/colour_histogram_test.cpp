// The histogram: counts of every image layout against a count made here
// from the pixels, and the bar heights that keep small bins visible beside
// a dominant one.
#include "process/colour_histogram.h"

#include <gtest/gtest.h>

#include <cmath>

#include "process/colour_correction.h"
#include "process/image_store_fixture.h"

namespace process {
namespace {

using process_testing::Image;
using process_testing::RandomImage;

class Histogram : public process_testing::ImageStoreTest {
 protected:
  // The random palette is far from a grey ramp, so a layout that wrongly uses or skips the palette
  // gives other counts. The fixed seed makes every run the same.
  void SetUp() override {
    ImageStoreTest::SetUp();
    ResetCorrection();
    std::mt19937 random(5);
    for (auto& c : store::Palette)
      c = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
           static_cast<uint8_t>(random())};
  }
  // round(0.3 r) + round(0.59 g) + round(0.11 b), ties to even.
  static int Luma(int r, int g, int b) {
    // Each product is rounded before the sum, which differs from rounding the sum: for (4, 4, 4)
    // the parts are 1 + 2 + 0 = 3, not 4.
    return static_cast<int>(std::nearbyint(0.3L * r) + std::nearbyint(0.59L * g) +
                            std::nearbyint(0.11L * b));
  }
};

TEST_F(Histogram, CountsEachLayoutByItsRule) {
  struct Case {
    const char* what;
    int bits, samples, photometric, mask;
    int (*bin)(const Image&, int32_t x, int32_t y);
  };
  // The mask has bit 0 for red, 1 for green and 2 for blue. Photometric 0 and 1 are grey, 2 is RGB
  // and 3 is palette colour, as in TIFF.
  const Case cases[] = {
      {"RGB, all channels", 8, 3, 2, 7,
       [](const Image& im, int32_t x, int32_t y) {
         const uint8_t* p = &im.values[(static_cast<size_t>(y) * im.width + x) * 3];
         return Luma(p[0], p[1], p[2]);
       }},
      {"RGB, green alone", 8, 3, 2, 2,
       [](const Image& im, int32_t x, int32_t y) {
         return int{im.values[(static_cast<size_t>(y) * im.width + x) * 3 + 1]};
       }},
      {"8-bit grey: the raw value", 8, 1, 0, 7,
       [](const Image& im, int32_t x, int32_t y) {
         // No palette lookup here, unlike the packed grey layouts below, which count the red of
         // the palette entry.
         return int{im.values[static_cast<size_t>(y) * im.width + x]};
       }},
      {"4-bit grey: the red of the entry", 4, 1, 1, 7,
       [](const Image& im, int32_t x, int32_t y) {
         return int{store::Palette[im.values[static_cast<size_t>(y) * im.width + x]].r};
       }},
      {"1-bit grey", 1, 1, 0, 7,
       [](const Image& im, int32_t x, int32_t y) {
         return int{store::Palette[im.values[static_cast<size_t>(y) * im.width + x]].r};
       }},
      {"2-bit palette: the colour's luminance", 2, 1, 3, 7,
       [](const Image& im, int32_t x, int32_t y) {
         const store::Rgb c = store::Palette[im.values[static_cast<size_t>(y) * im.width + x]];
         return Luma(c.r, c.g, c.b);
       }},
      {"8-bit palette, red and blue", 8, 1, 3, 5,
       [](const Image& im, int32_t x, int32_t y) {
         const store::Rgb c = store::Palette[im.values[static_cast<size_t>(y) * im.width + x]];
         // The weights' sum is rounded to single precision after each step.
         const long double d = static_cast<float>(static_cast<float>(0.3L) + 0.11L);
         // With green masked out the two weights are divided by their sum, about 0.41, to fill the
         // range again: red 200 and blue 100 give 146 + 27 = 173.
         return static_cast<int>(std::nearbyint(c.r * 0.3L / d) + std::nearbyint(c.b * 0.11L / d));
       }},
  };
  for (const Case& c : cases) {
    // An odd width leaves padding bits in packed rows.
    const Image image = RandomImage(37, 23, c.bits, c.samples, 17);
    Load(image, c.photometric);
    // The mask decides which channels count, so it has to be set before the histogram is built.
    CorrectionState.mask = static_cast<uint8_t>(c.mask);
    ASSERT_TRUE(BuildHistogram()) << c.what;
    std::array<uint32_t, 256> want{};
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.width; ++x) ++want[static_cast<size_t>(c.bin(image, x, y))];
    EXPECT_EQ(CorrectionState.histogram, want) << c.what;
    // The expected heights come from the same function the histogram uses, so this only shows that
    // they were stored for these counts. The formula has its own test below.
    EXPECT_EQ(CorrectionState.histogramHeights, HistogramHeights(want)) << c.what;
  }
}

TEST_F(Histogram, ReportsEveryRowAndRefusesOtherLayouts) {
  static int calls;
  calls = 0;
  store::ProgressHook = [](int32_t, int32_t) { ++calls; };
  Load(RandomImage(5, 9, 8, 3, 1));
  ASSERT_TRUE(BuildHistogram());
  // Progress is reported once for each of the nine rows.
  EXPECT_EQ(calls, 9);
  Load(RandomImage(5, 9, 8, 1, 1), 1);
  // Only the descriptor is changed: two samples per pixel fit none of the accepted layouts, so the
  // build fails and leaves an error text.
  store::ImageDesc.SamplesPerPixel = 2;
  EXPECT_FALSE(BuildHistogram());
  EXPECT_FALSE(store::LastErrorText.empty());
}

TEST(HistogramHeights, ScaleByTheLargestCountBelowTheMaximum) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, uint32_t>> counts;  // bin, count
    std::vector<std::pair<int, int>> heights;      // bin, height
  };
  // Height is count * 127 / scale, rounded down and capped at 255, where scale is the largest
  // count below the maximum. With scale 5 a count of 3 gives 76, and 90 would give 2286 and is
  // capped. If no smaller count exists, the maximum is its own scale and gets 127. Equal maxima
  // are both passed over, so 10 is the scale in the third case. The large counts need a product
  // wider than 32 bits: 4000000000 * 127 / 3000000000 is 169. All-zero counts must not lead to a
  // division by zero.
  const Case cases[] = {
      // 90 % white: the other bins are scaled by the 5 of bin 10.
      {"mostly white",
       {{255, 90}, {10, 5}, {20, 3}, {30, 2}},
       {{255, 255}, {10, 127}, {20, 76}, {30, 50}, {0, 0}}},
      {"one bin", {{7, 1000}}, {{7, 127}, {8, 0}}},
      {"two equal maxima", {{1, 50}, {2, 50}, {3, 10}}, {{1, 255}, {2, 255}, {3, 127}}},
      {"maximum first",
       {{0, 4000000000u}, {9, 3000000000u}, {10, 1500000000u}},
       {{0, 169}, {9, 127}, {10, 63}}},
      {"empty", {}, {{0, 0}, {255, 0}}},
  };
  for (const Case& c : cases) {
    std::array<uint32_t, 256> counts{};
    for (auto [bin, n] : c.counts) counts[static_cast<size_t>(bin)] = n;
    const auto heights = HistogramHeights(counts);
    for (auto [bin, h] : c.heights)
      EXPECT_EQ(heights[static_cast<size_t>(bin)], h) << c.what << bin;
  }
}

}  // namespace
}  // namespace process
