// Scaling and resampling of the current image: the nearest-pixel mappings,
// the interpolation and block averages worked out by hand, the refusals,
// the widening resample of an equal or lower height, and a store that
// fills up in the middle.
#include <gtest/gtest.h>

#include "machine/cp437.h"
#include "process/image_store_fixture.h"
#include "process/resample_rows.h"
#include "process/rotate.h"
#include "process/scale.h"

namespace process {
namespace {

using process_testing::Image;
using process_testing::RandomImage;

class Scaling : public process_testing::ImageStoreTest {
 protected:
  using ImageStoreTest::ImageStoreTest;
};

// Rounds down when enlarging and up otherwise: 4 to 10 takes k = 3 from 12 / 10 = 1, 10 to 4 takes
// k = 1 from (10 + 3) / 4 = 3. Equal counts give k itself. The int64_t parameters keep the product
// from overflowing before the division.
int32_t Nearest(int64_t k, int64_t oldCount, int64_t newCount) {
  return static_cast<int32_t>(newCount > oldCount ? k * oldCount / newCount
                                                  : (k * oldCount + newCount - 1) / newCount);
}

TEST_F(Scaling, EveryLayoutTakesTheNearestPixelBothWays) {
  struct Case {
    int bits, samples;
    int32_t width, height, newWidth, newHeight;
  };
  const Case cases[] = {{1, 1, 9, 4, 18, 9},  {1, 1, 17, 6, 5, 2},  {4, 1, 7, 5, 3, 11},
                        {4, 1, 10, 3, 10, 1}, {8, 1, 10, 4, 4, 10}, {8, 1, 3, 1, 1, 1},
                        {8, 1, 1, 1, 3, 3},   {8, 3, 13, 7, 29, 3}, {8, 3, 8, 8, 2, 2}};
  for (const Case& c : cases) {
    // The seed comes from the case itself, so a failing case repeats with the same pixels.
    const Image source = RandomImage(c.width, c.height, c.bits, c.samples, c.width * 7 + c.bits);
    Load(source, c.samples == 3 ? 2 : 3);
    ASSERT_TRUE(ScaleImage(store::ImageDesc, c.newWidth, c.newHeight));
    Image want{c.newWidth, c.newHeight, c.bits, c.samples, {}};
    for (int32_t y = 0; y < c.newHeight; ++y)
      for (int32_t x = 0; x < c.newWidth; ++x)
        for (int s = 0; s < c.samples; ++s) {
          // A 4-bit row that shrinks by an uneven ratio is mapped as if its width were rounded up
          // to even, because the padding nibble counts. In 7 to 3, column 2 comes from ceil(16 /
          // 3) = 6, where the plain width would give ceil(14 / 3) = 5. Exact ratios and
          // enlargements keep the real width.
          const int32_t sx = Nearest(
              x,
              c.bits == 4 && c.newWidth < c.width && c.width % c.newWidth != 0 ? (c.width + 1) & ~1
                                                                               : c.width,
              c.newWidth);
          // The rounded-up width can point one past the row, as 5 to 4 would: column 3 is ceil(18
          // / 4) = 5. The expected value there is 0, since indexing would fetch the first pixel of
          // the next row. The 7 to 3 case peaks at column 6 and stays inside.
          want.values.push_back(
              sx < c.width
                  ? source
                        .values[(static_cast<size_t>(Nearest(y, c.height, c.newHeight)) * c.width +
                                 sx) *
                                    c.samples +
                                s]
                  : 0);
        }
    EXPECT_EQ(Current(), want) << c.width << "x" << c.height << " to " << c.newWidth << "x"
                               << c.newHeight << " at " << c.bits * c.samples;
  }
}

// Output k holds the value at source position k * old / new - 1, held at the first pixel while
// that is negative. For 2 to 4 the first three outputs are pixel 0, and k = 3 lies at 1.5 - 1 =
// 0.5, so 0 and 200 give 100. The last source pixel is never reached in full.
TEST(ResampleRows, InterpolationTrailsTheSourceByOnePixel) {
  const uint8_t row[] = {0, 200};
  uint8_t out[4];
  EXPECT_EQ(InterpolateRow8(row, out, 2, 4), 4);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0, 0, 0, 100}));
  const uint8_t rgb[] = {0, 100, 50, 200, 0, 50};
  uint8_t outRgb[12];
  InterpolateRowRgb(rgb, outRgb, 2, 4);
  EXPECT_EQ(std::vector<uint8_t>(outRgb, outRgb + 12),
            (std::vector<uint8_t>{0, 100, 50, 0, 100, 50, 0, 100, 50, 100, 50, 50}));
  // Between rows: 10 + (30 - 10) * 3 / 4, truncated.
  const uint8_t current[] = {10, 7}, previous[] = {30, 7};
  uint8_t mixed[2];
  // The order of the two rows matters, as the fraction counts from the first towards the second:
  // swapped, they would give 30 - 15 = 15 instead of 25.
  InterpolateRows8(current, previous, mixed, 2, 3, 4);
  EXPECT_EQ(mixed[0], 25);
  EXPECT_EQ(mixed[1], 7);
}

TEST_F(Scaling, ResamplingAveragesBlocksWhenReducing) {
  // Four rows to two: row 0 is the mean of rows 0, 1, 2 and row 1 is row 3.
  Image four{2, 4, 8, 1, {0, 30, 10, 60, 20, 90, 200, 7}};
  Load(four, 1);
  // The width stays 2, so this averages down the columns alone: (0 + 10 + 20) / 3 = 10 and (30 +
  // 60 + 90) / 3 = 60.
  ASSERT_TRUE(ResampleImage(store::ImageDesc, 2, 2));
  EXPECT_EQ(Current().values, (std::vector<uint8_t>{10, 60, 200, 7}));
  // Ten pixels to four: groups 0, 1-2, 3-4, 5-7 and 8-9 (ceil bounds).
  Image ten{10, 1, 8, 1, {10, 20, 40, 60, 80, 100, 120, 140, 160, 180}};
  Load(ten, 1);
  ASSERT_TRUE(ResampleImage(store::ImageDesc, 4, 1));
  // Output k averages the pixels from ceil(k * 10 / 4) up to but not including ceil((k + 1) * 10 /
  // 4), which is 0-2, 3-4, 5-7 and 8-9. The mean is truncated: 70 / 3 gives 23.
  EXPECT_EQ(Current().values, (std::vector<uint8_t>{(10 + 20 + 40) / 3, (60 + 80) / 2,
                                                    (100 + 120 + 140) / 3, (160 + 180) / 2}));
}

TEST_F(Scaling, ResamplingInterpolatesWhenEnlarging) {
  Image two{2, 2, 8, 1, {0, 200, 100, 100}};
  Load(two, 1);
  // The last output row lies at 3 * 2 / 4 - 1 = 0.5, halfway between the two stretched rows, hence
  // 50 50 50 100. The three before it repeat the first row.
  ASSERT_TRUE(ResampleImage(store::ImageDesc, 4, 4));
  // Rows [0 0 0 100] and [100 100 100 100]; rows trail by one source row.
  EXPECT_EQ(Current().values,
            (std::vector<uint8_t>{0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, 100, 50, 50, 50, 100}));
}

// Growing in height turns off blending between rows when the width shrinks: the three output rows
// take source rows floor(k * 2 / 3) = 0, 0, 1. Along the row, pixel pairs are averaged per colour,
// so red 10 and 30 give 20.
TEST_F(Scaling, ATallerAndNarrowerResampleAveragesEachPairedRow) {
  Image rgb{4, 2, 8, 3, {10, 0, 0, 30, 0, 0, 50, 0, 0, 70, 0, 0,  //
                         1,  2, 3, 3,  4, 5, 5,  6, 7, 7,  8, 9}};
  Load(rgb, 2);
  ASSERT_TRUE(ResampleImage(store::ImageDesc, 2, 3));
  EXPECT_EQ(Current().values, (std::vector<uint8_t>{20, 0, 0, 60, 0, 0, 20, 0, 0, 60, 0, 0,  //
                                                    2, 3, 4, 6, 7, 8}));
}

TEST_F(Scaling, AWiderResampleOfTheSameOrFewerRowsInterpolatesThePairedRows) {
  // Each destination row is source row ceil(k * old / new), interpolated
  // along the row.
  Image three{2, 3, 8, 1, {0, 200, 40, 40, 100, 0}};
  Load(three, 1);
  ASSERT_TRUE(ResampleImage(store::ImageDesc, 4, 3));
  EXPECT_EQ(Current().values,
            (std::vector<uint8_t>{0, 0, 0, 100, 40, 40, 40, 40, 100, 100, 100, 50}));
  // The first resample replaced the stored image, so the source is loaded again.
  Load(three, 1);
  ASSERT_TRUE(ResampleImage(store::ImageDesc, 4, 2));
  // Source row 1 is dropped, not averaged in: the two output rows come from rows 0 and ceil(3 / 2)
  // = 2.
  EXPECT_EQ(Current().values, (std::vector<uint8_t>{0, 0, 0, 100, 100, 100, 100, 50}));
}

TEST_F(Scaling, RefusalsAndHandOvers) {
  const Image big = RandomImage(800, 600, 8, 1, 2);
  Load(big, 1);
  // A 40-fold reduction is refused, while 50 x 38, about 16-fold, is accepted below. The second
  // call works on the same image without a reload, so a refusal must leave both the descriptor and
  // the pixels usable.
  EXPECT_FALSE(ResampleImage(store::ImageDesc, 20, 15));
  EXPECT_EQ(store::LastErrorText, "Bitte in zwei Schritten verkleinern");
  EXPECT_EQ(store::ImageDesc.Width, 800);
  EXPECT_TRUE(ResampleImage(store::ImageDesc, 50, 38));
  EXPECT_EQ(store::ImageDesc.Width, 50);
  EXPECT_EQ(store::ImageDesc.Height, 38);

  // A palette image is scaled: no new colours appear.
  const Image palette = RandomImage(5, 5, 8, 1, 3);
  Load(palette, 3);
  ASSERT_TRUE(ResampleImage(store::ImageDesc, 10, 10));
  const Image scaled = Current();
  // Palette values are indices, and the mean of two indices would name an unrelated colour. Each
  // output value must therefore occur in the source.
  for (uint8_t v : scaled.values)
    EXPECT_NE(std::find(palette.values.begin(), palette.values.end(), v), palette.values.end());

  Load(palette, 3);
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, -1}}) {
    EXPECT_FALSE(ScaleImage(store::ImageDesc, w, h));
    EXPECT_EQ(store::LastErrorText, "Bilddatenformat nicht unterstützt"_cp437.Str());
  }
  // The size asked for is valid here, so it is the depth that is refused.
  store::ImageDesc.BitsPerSample = 2;
  EXPECT_FALSE(ScaleImage(store::ImageDesc, 3, 3));
}

class ScalingInASmallStore : public process_testing::ImageStoreTest {
 protected:
  // Room for the 2-MB page table and about 60 pages, and no swap file.
  // About 1 MB of heap for the store.
  ScalingInASmallStore() : ImageStoreTest(1ull << 20) {}
};

// The new image is built while the old one is still stored. The source takes 400 * 500 * 3 =
// 600000 bytes and a 900 x 900 result 2430000; even the turn, which needs another 600000, exceeds
// the 1 MB together with the source.
TEST_F(ScalingInASmallStore, AFullStoreLeavesThePreviousImageOnEveryGrowingCommand) {
  store::SwapLimit = 0;
  const Image source = RandomImage(400, 500, 8, 3, 9);
  Load(source);
  const int32_t start = store::ImageStart, end = store::ImageEnd;
  // The unary plus turns each lambda into a plain function pointer, giving the list one element
  // type. The image is loaded once, so each command also depends on the one before having left it
  // intact.
  for (auto run : {+[] { return ScaleImage(store::ImageDesc, 900, 900); },
                   +[] { return ResampleImage(store::ImageDesc, 900, 900); },
                   +[] { return RotateImage(1, store::ImageDesc); }}) {
    EXPECT_FALSE(run());
    // The turn may already miss its work buffer in the heap the image fills.
    EXPECT_TRUE(store::LastErrorText == "Zuwenig EMS/XMS- oder Plattenspeicher."_cp437.Str() ||
                store::LastErrorText == "Nicht genügend Speicher"_cp437.Str())
        << store::LastErrorText;
    EXPECT_EQ(store::ImageStart, start);
    EXPECT_EQ(store::ImageEnd, end);
    EXPECT_EQ(Current(), source);
  }
}

}  // namespace
}  // namespace process
