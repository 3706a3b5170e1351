// The neighbourhood filters against plain per-pixel computations written
// from their definitions (window, edge rules, the kernel table), on odd-sized
// random grey and RGB images; the worked examples; the refusals; a store
// that fills up while the result is written.
#include "process/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "machine/cp437.h"
#include "process/filter_reference.h"
#include "process/image_store_fixture.h"

namespace process {
namespace {

using process_testing::Convolved;
using process_testing::Image;
using process_testing::kWeights;
using process_testing::Meaned;
using process_testing::RandomImage;
using process_testing::Smoothed;

// Apply hands a filter a description of the loaded image built from the store's globals, and the
// tests compare what Current() reads back with the per-pixel references. Load() has to come before
// each Apply() that should start from the source, because a successful Apply() makes the result
// the current image.
class Filters : public process_testing::ImageStoreTest {
 protected:
  using ImageStoreTest::ImageStoreTest;

  // Runs a filter on the loaded image and makes its result current.
  template <typename F>
  bool Apply(F filter) {
    FilterImage f{store::ImageChannel,
                  store::ImageStart,
                  store::ImageEnd,
                  store::ImageDesc.Width,
                  store::ImageDesc.Height,
                  store::ImageDesc.BytesPerRow,
                  store::ImageDesc.BitsPerSample,
                  store::ImageDesc.SamplesPerPixel};
    // A filter that fails leaves ImageStart and ImageEnd as they were, so the loaded image stays
    // current. Only these two are copied back on success; width, height and depth in ImageDesc
    // keep their values.
    if (!filter(f)) return false;
    store::ImageStart = f.start;
    store::ImageEnd = f.end;
    return true;
  }
};

TEST_F(Filters, EveryFilterMatchesItsDefinitionOnGreyAndRgb) {
  for (int samples : {1, 3}) {
    // At 13 x 7, grey rows are 13 bytes and RGB rows 39, and the seeds 31 and 33 give the two
    // sample counts different noise.
    const Image source = RandomImage(13, 7, 8, samples, 30 + samples);
    for (int entry = 0; entry < 7; ++entry) {
      Load(source);
      ASSERT_TRUE(Apply([&](FilterImage& f) { return ConvolveFilter(f, kFilterKernels[entry]); }));
      EXPECT_EQ(Current(), Convolved(source, entry)) << "kernel " << entry + 2 << " " << samples;
    }
    // With 7 rows, n = 8 never fits a whole window, so every pixel goes through the edge rule; n =
    // 7 fits one only in row 0, for x from 0 to 6.
    for (int n = 2; n <= 8; ++n) {
      Load(source);
      ASSERT_TRUE(Apply([&](FilterImage& f) { return MeanFilter(f, n); }));
      EXPECT_EQ(Current(), Meaned(source, n)) << "mean " << n;
      // The reference takes differences up to and including the threshold in a full window, but
      // only smaller ones in a window cut off at the edge. Threshold 0 thus adds nothing at the
      // edge, and 255 takes a whole full window yet leaves out a difference of 255 at the edge.
      for (int threshold : {0, 1, 40, 255}) {
        Load(source);
        ASSERT_TRUE(Apply([&](FilterImage& f) { return SmoothFilter(f, n, threshold); }));
        EXPECT_EQ(Current(), Smoothed(source, n, threshold)) << "smooth " << n << "/" << threshold;
      }
    }
  }
}

TEST_F(Filters, TheWorkedExamples) {
  // A uniform image stays, except under the emboss, which gives 128.
  Image uniform{9, 4, 8, 1, std::vector<uint8_t>(36, 77)};
  // In entries 0 to 5 the weights add up to the divisor, for example 10 - 4 = 6, so 77 * 6 / 6
  // stays 77. The weights of entry 6 add up to 0, which leaves just its offset of 128.
  for (int entry = 0; entry < 7; ++entry) {
    Load(uniform);
    ASSERT_TRUE(Apply([&](FilterImage& f) { return ConvolveFilter(f, kFilterKernels[entry]); }));
    EXPECT_EQ(Current().values, std::vector<uint8_t>(36, entry == 6 ? 128 : 77)) << entry;
  }
  // The window is cut to the one row and to the columns that exist: (0 + 100) / 2 = 50, (100 +
  // 200) / 2 = 150, and the last pixel stands alone with 200.
  Image row{3, 1, 8, 1, {0, 100, 200}};
  Load(row);
  ASSERT_TRUE(Apply([](FilterImage& f) { return MeanFilter(f, 2); }));
  EXPECT_EQ(Current().values, (std::vector<uint8_t>{50, 150, 200}));
  // Threshold 0 keeps every pixel.
  const Image noise = RandomImage(6, 5, 8, 1, 4);
  Load(noise);
  ASSERT_TRUE(Apply([](FilterImage& f) { return SmoothFilter(f, 3, 0); }));
  EXPECT_EQ(Current(), noise);
  // A single bright pixel under entry 2: 2550 / 6 clamps to 255, -255 / 6
  // beside it to 0.
  Image dot{5, 5, 8, 1, std::vector<uint8_t>(25, 0)};
  dot.At(2, 2) = 255;
  Load(dot);
  ASSERT_TRUE(Apply([](FilterImage& f) { return ConvolveFilter(f, kFilterKernels[0]); }));
  const Image sharpened = Current();
  // Index 12 is the bright pixel (2, 2) in rows of five, 11 its left neighbour and 7 the one above
  // it.
  EXPECT_EQ(sharpened.values[12], 255);
  EXPECT_EQ(sharpened.values[11], 0);
  EXPECT_EQ(sharpened.values[7], 0);
}

TEST_F(Filters, Refusals) {
  Image nibbles = RandomImage(6, 3, 4, 1, 5);
  Load(nibbles);
  EXPECT_FALSE(Apply([](FilterImage& f) { return MeanFilter(f, 3); }));
  EXPECT_EQ(store::LastErrorText, "Nur für Graustufen-/TrueColor-Bilder"_cp437.Str());
  Load(RandomImage(6, 3, 8, 1, 5));
  // The values just outside the permitted range of 2 to 8.
  for (int n : {1, 9}) {
    EXPECT_FALSE(Apply([&](FilterImage& f) { return SmoothFilter(f, n, 3); }));
    EXPECT_EQ(store::LastErrorText, "Nur Matrizen von 2x2 bis 8x8 erlaubt!");
  }
  FilterKernel zero = kFilterKernels[0];
  zero.divisor = 0;
  EXPECT_FALSE(Apply([&](FilterImage& f) { return ConvolveFilter(f, zero); }));
  EXPECT_EQ(store::LastErrorText, "Faktor darf nicht 0 sein");
}

// The shared reference Convolved() needs three columns, as its window would reach outside a
// narrower row, so the expected sums are computed here.
TEST_F(Filters, NarrowImagesRepeatTheirLastColumn) {
  for (int32_t width : {1, 2}) {
    const Image source = RandomImage(width, 4, 8, 3, 6 + width);
    Load(source);
    ASSERT_TRUE(Apply([](FilterImage& f) { return ConvolveFilter(f, kFilterKernels[3]); }));
    const Image got = Current();
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) {
          // The sum does not depend on x: the columns read are 0, 0, 0 at width 1 and 0, 1, 1 at
          // width 2, so all pixels of a row expect the same value.
          int sum = 0;
          for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx)
              sum += kWeights[3][dy * 3 + dx] *
                     Image(source).At(std::min(dx, width - 1), std::clamp(y - 1 + dy, 0, 3), c);
          // 20 is the divisor of this kernel and also the sum of its weights, none of them
          // negative, so the quotient stays within 0 to 255 without clamping.
          EXPECT_EQ(Image(got).At(x, y, c), sum / 20) << width << " " << x << "," << y;
        }
  }
}

class FiltersInASmallStore : public Filters {
 protected:
  // About 1 MB of heap for the store.
  FiltersInASmallStore() : Filters(1ull << 20) {}
};

TEST_F(FiltersInASmallStore, AFullStoreKeepsTheImage) {
  store::SwapLimit = 0;
  // 360 KB of about 1 MB, a dialog's 400 KB behind it: the result finds
  // no room behind those.
  const Image source = RandomImage(300, 400, 8, 3, 9);
  Load(source);
  // The image fills bytes 0 to 359999 and this block the next 400000. Another 360000 behind them
  // would need 1120000 bytes, more than the 1048576 of the heap.
  ASSERT_TRUE(
      process::WriteImageBytes(store::ImageEnd, std::vector<uint8_t>(400000).data(), 400000));
  const int32_t start = store::ImageStart, end = store::ImageEnd;
  EXPECT_FALSE(Apply([](FilterImage& f) { return MeanFilter(f, 3); }));
  EXPECT_EQ(store::LastErrorText, "Zuwenig EMS/XMS- oder Plattenspeicher."_cp437.Str());
  EXPECT_EQ(store::ImageStart, start);
  EXPECT_EQ(store::ImageEnd, end);
  // After the failure the channel must stand at the end of the old image, not somewhere in a
  // partly written result.
  EXPECT_EQ(store::Channels[store::ImageChannel].ChannelPos(), end);
  EXPECT_EQ(Current(), source);
}

}  // namespace
}  // namespace process
