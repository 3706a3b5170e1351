// The whole-image conversions on every layout they take, against the
// grey formula, the palette expansion and the complement computed per
// pixel here; the worked examples; the row helpers.
#include "process/convert.h"

#include <gtest/gtest.h>

#include <cmath>

#include "process/image_store_fixture.h"
#include "process/row_unpack.h"

namespace process {
namespace {

using process_testing::Image;
using process_testing::RandomImage;

class Conversions : public process_testing::ImageStoreTest {
 protected:
  void RandomPalette(unsigned seed) {
    std::mt19937 random(seed);
    for (auto& c : store::Palette)
      c = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
           static_cast<uint8_t>(random())};
  }
};

TEST_F(Conversions, ClearingLowBitsAndInverting) {
  Image bytes{4, 1, 8, 1, {0xFF, 0x07, 0x80, 0x3C}};
  Load(bytes);
  // Clearing three bits is an AND with 0xF8, so 0x07 becomes 0 and 0x3C becomes 0x38.
  ASSERT_TRUE(ClearLowBits(store::ImageDesc, 3));
  EXPECT_EQ(Current().values, (std::vector<uint8_t>{0xF8, 0x00, 0x80, 0x38}));
  for (auto [bits, samples] : {std::pair{1, 1}, std::pair{8, 3}, std::pair{4, 1}}) {
    const Image source = RandomImage(1500, 3, bits, samples, 3 + bits);  // several 1024-byte blocks
    Load(source);
    ASSERT_TRUE(InvertImage(store::ImageDesc));
    Image want = source;
    // The complement is taken within the sample's own depth: a 4-bit value v becomes 15 - v, not
    // 255 - v.
    for (auto& v : want.values) v = static_cast<uint8_t>(((1 << bits) - 1) - v);
    EXPECT_EQ(Current(), want) << bits;
  }
}

TEST_F(Conversions, HalftoneCellsBecomeGreyLevels) {
  // 10 x 10 with n = 4: 2 x 2 pixels; a full cell gives 255, 8 bits 127.
  Image bits{10, 10, 1, 1, std::vector<uint8_t>(100, 0)};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) bits.At(x, y) = 1;
  // This half-filled cell is the lower right one: 8 of 16 bits give 8 * 255 / 16 = 127, rounded
  // down. Columns and rows 8 and 9 make no full cell and are dropped.
  for (int y = 4; y < 6; ++y)
    for (int x = 4; x < 8; ++x) bits.At(x, y) = 1;
  Load(bits, 1);
  ASSERT_TRUE(HalftoneToGrey(store::ImageDesc, 4));
  EXPECT_EQ(Current().values, (std::vector<uint8_t>{255, 0, 0, 127}));
  EXPECT_EQ(store::ImageDesc.XResNum, 75);
  EXPECT_EQ(store::Palette[9].r, 9);
  for (int n : {6, 8}) {
    const Image source = RandomImage(29, 20, 1, 1, 40 + n);
    Load(source, 0);
    ASSERT_TRUE(HalftoneToGrey(store::ImageDesc, n));
    // Neither size divides evenly: with n = 6 the 29 x 20 source gives 4 x 3 cells, with n = 8 it
    // gives 3 x 2.
    Image want{29 / n, 20 / n, 8, 1, {}};
    for (int y = 0; y < 20 / n; ++y)
      for (int x = 0; x < 29 / n; ++x) {
        int count = 0;
        for (int r = 0; r < n; ++r)
          for (int k = 0; k < n; ++k) count += Image(source).At(x * n + k, y * n + r);
        want.values.push_back(static_cast<uint8_t>(count * 255 / (n * n)));
      }
    EXPECT_EQ(Current(), want) << n;
    EXPECT_EQ(store::ImageDesc.Photometric, 0);
    // The grey value still counts set bits and the photometric stays 0, so the palette has to run
    // backwards for entry 0 to be white.
    EXPECT_EQ(store::Palette[255 - 9].r, 9);  // white is zero
  }
}

TEST_F(Conversions, ColoursBecomeGrey) {
  Image white{1, 1, 8, 3, {255, 255, 255}};
  Load(white);
  ASSERT_TRUE(ColourToGrey(store::ImageDesc));
  EXPECT_EQ(Current().values, (std::vector<uint8_t>{255}));  // 76 + 150 + 29

  // Every value of every channel, besides random pixels.
  Image ramps{256, 3, 8, 3, {}};
  // Row c runs channel c from 0 to 255 with the other two at zero, which tests each channel's
  // weight on its own.
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v)
      for (int k = 0; k < 3; ++k) ramps.values.push_back(k == c ? static_cast<uint8_t>(v) : 0);
  for (int i = 0; i < 13 * 5 * 3; ++i) ramps.values.push_back(static_cast<uint8_t>(i * 97 + 13));
  ramps.height = 3 + 1;
  // The 195 values added above fill only 65 pixels of the fourth row; the resize fills the rest
  // with black.
  ramps.values.resize(256 * 4 * 3);
  const Image rgb = ramps;
  Load(rgb);
  // Tags 284 (planar configuration) and 320 (colour map) in TIFF describe colour data and must go.
  // Tag 305 has to survive and move up to slot 0.
  store::ImageDesc.TagCount = 3;
  store::ImageDesc.Tags[0] = {284, 3, 1, 1};
  store::ImageDesc.Tags[1] = {305, 2, 4, 0};
  store::ImageDesc.Tags[2] = {320, 3, 768, 0};
  // Each channel's part is rounded before the sum, so (4, 4, 4) gives 1 + 2 + 0 = 3.
  auto greyOf = [](const Image& rgb) {
    Image want{rgb.width, rgb.height, 8, 1, {}};
    for (size_t i = 0; i < rgb.values.size(); i += 3)
      want.values.push_back(static_cast<uint8_t>(std::lround(0.299 * rgb.values[i]) +
                                                 std::lround(0.587 * rgb.values[i + 1]) +
                                                 std::lround(0.114 * rgb.values[i + 2])));
    return want;
  };
  ASSERT_TRUE(ColourToGrey(store::ImageDesc));
  EXPECT_EQ(Current(), greyOf(rgb));
  EXPECT_EQ(store::ImageDesc.Photometric, 1);
  EXPECT_EQ(store::ImageDesc.TagCount, 1);
  EXPECT_EQ(store::ImageDesc.Tags[0].tag, 305);
  // Rows whose width is no multiple of the blocks the row is converted in.
  const Image odd = RandomImage(77, 3, 8, 3, 55);
  Load(odd);
  ASSERT_TRUE(ColourToGrey(store::ImageDesc));
  EXPECT_EQ(Current(), greyOf(odd));

  for (int bits : {1, 2, 4, 8}) {
    const Image indices = RandomImage(11, 4, bits, 1, 60 + bits);
    RandomPalette(bits);
    // The copy keeps the expected greys independent of what the conversion does to the global
    // palette.
    const auto palette = store::Palette;
    Load(indices, 3);
    ASSERT_TRUE(ColourToGrey(store::ImageDesc));
    Image grey{11, 4, 8, 1, {}};
    // For palette images the weighted sum is rounded once, unlike the RGB path above: an entry (4,
    // 4, 4) gives 4 here and 3 there, so the two formulas cannot be exchanged.
    for (uint8_t v : indices.values) {
      const store::Rgb c = palette[v];
      grey.values.push_back(
          static_cast<uint8_t>(std::lround(0.299 * c.r + 0.587 * c.g + 0.114 * c.b)));
    }
    EXPECT_EQ(Current(), grey) << bits;
  }
}

TEST_F(Conversions, EverySingleSampleLayoutExpandsToRgbThroughItsPalette) {
  for (int bits : {1, 2, 4, 8}) {
    const Image indices = RandomImage(9, 3, bits, 1, 70 + bits);
    RandomPalette(bits + 100);
    Load(indices, 3);
    ASSERT_TRUE(ToTrueColour(store::ImageDesc));
    EXPECT_EQ(store::ImageDesc.BytesPerRow, 27);
    Image want{9, 3, 8, 3, {}};
    for (uint8_t v : indices.values) {
      // The palette is read after the conversion, so this also requires that the conversion leaves
      // it unchanged.
      const store::Rgb c = store::Palette[v];
      want.values.insert(want.values.end(), {c.r, c.g, c.b});
    }
    EXPECT_EQ(Current(), want) << bits;
  }
  Load(RandomImage(3, 3, 8, 3, 1));
  // An image that already has three samples per pixel is refused, not silently accepted.
  EXPECT_FALSE(ToTrueColour(store::ImageDesc));
}

TEST(RowUnpack, TablesAndPaletteExpansion) {
  UnpackTable table;
  BuildUnpackTable(2, table);
  // The first pixel sits in the highest bits: 11 10 01 00 unpacks to 3, 2, 1, 0.
  const uint8_t packed[2] = {0b11100100, 0b01000000};
  uint8_t out[8] = {};
  UnpackRow(packed, out, table, 2, 2);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{3, 2, 1, 0, 1, 0, 0, 0}));
  std::array<store::Rgb, 256> palette{};
  palette[1] = {10, 20, 30};
  palette[2] = {40, 50, 60};
  // The expansion works in place: the buffer has room for three bytes per pixel, with the indices
  // packed at its front. Index 1 lies where the first pixel's green goes, so it has to be read
  // before that pixel is written.
  uint8_t row[6] = {2, 1};
  PaletteToRgb(row, 2, palette);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 6), (std::vector<uint8_t>{40, 50, 60, 10, 20, 30}));
  uint8_t bgr[6] = {2, 1};
  PaletteToBgr(bgr, 2, palette);
  EXPECT_EQ(std::vector<uint8_t>(bgr, bgr + 6), (std::vector<uint8_t>{60, 50, 40, 30, 20, 10}));
  uint8_t swapped[6];
  // The source is the row expanded above, so the result must equal what PaletteToBgr produced
  // directly.
  SwapRgbBgr(row, swapped, 2);
  EXPECT_EQ(std::vector<uint8_t>(swapped, swapped + 6),
            (std::vector<uint8_t>{60, 50, 40, 30, 20, 10}));
}

}  // namespace
}  // namespace process
