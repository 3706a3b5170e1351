// The preview of the colour correction dialog: its size for images of a
// few shapes, fitted into the room the window has, read from the store
// with the row pairing and the pixel mapping of the scale command, and
// corrected through the tables for showing.
#include "process/correction_preview.h"

#include <gtest/gtest.h>

#include <vector>

#include "process/image_store_fixture.h"

namespace process {
namespace {

TEST(PreviewSize, ShrinksToAboutOneSegmentAndNeverEnlarges) {
  struct Case {
    int32_t width, height, bytesPerRow;
    PreviewSize expected;
  };
  const Case cases[] = {
      {100, 50, 300, {100, 50}},        // 15000 bytes: f = 1
      {21840, 1, 65520, {21840, 1}},    // exactly one segment
      {200, 150, 600, {170, 127}},      // f = 0.8532
      {4000, 3000, 12000, {170, 127}},  // f = 0.04266
      {21840, 4, 65520, {10920, 2}},    // f = 0.5 exactly
      {30000, 2, 90000, {18099, 1}},    // f = 0.6033
      {100, 5000, 300, {20, 1044}},     // f = 0.2090
      {100, 3000, 1000, {14, 443}},     // padded rows count as stored
      {0, 10, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PreviewSizeFor(c.width, c.height, c.bytesPerRow), c.expected)
        << c.width << "x" << c.height;
  }
}

TEST(PreviewSize, FitsIntoTheRoomKeepingItsShape) {
  struct Case {
    PreviewSize size;
    int32_t roomWidth, roomHeight;
    PreviewSize expected;
  };
  const Case cases[] = {
      {{170, 127}, 400, 300, {170, 127}}, {{18099, 1}, 400, 300, {400, 1}},
      {{20, 1044}, 400, 300, {5, 300}},   {{600, 400}, 300, 300, {300, 200}},
      {{0, 0}, 400, 300, {1, 1}},         {{50, 50}, 0, 0, {1, 1}},
  };
  for (const Case& c : cases) {
    const PreviewSize fitted = FitPreview(c.size, c.roomWidth, c.roomHeight);
    EXPECT_EQ(fitted, c.expected) << c.size.width << "x" << c.size.height;
  }
}

class PreviewRead : public process_testing::ImageStoreTest {};

TEST_F(PreviewRead, PairsRowsAndPicksPixelsAsTheScaleCommandDoes) {
  const process_testing::Image image = process_testing::RandomImage(7, 5, 8, 3, 11);
  Load(image);
  // Reduced to 3 x 2: rows ceil(k * 5 / 2) = 0, 3; columns ceil(k * 7 / 3) = 0, 3, 5.
  std::vector<uint8_t> preview(3 * 3 * 2), row(store::ImageDesc.BytesPerRow);
  ASSERT_TRUE(ReadPreview({3, 2}, preview.data(), row.data()));
  const int rows[] = {0, 3}, columns[] = {0, 3, 5};
  process_testing::Image copy = image;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(preview[(y * 3 + x) * 3 + c], copy.At(columns[x], rows[y], c)) << x << "," << y;
  // The image itself is left as it was.
  EXPECT_EQ(Current(), image);

  // At full size the preview is the image.
  std::vector<uint8_t> whole(7 * 5 * 3);
  ASSERT_TRUE(ReadPreview({7, 5}, whole.data(), row.data()));
  EXPECT_EQ(whole, image.values);
}

TEST_F(PreviewRead, AnImageTheStoreCannotGiveFails) {
  Load(process_testing::RandomImage(4, 4, 8, 3, 2));
  store::ImageStart = store::ImageEnd + (1 << 20);  // rows beyond what was written
  std::vector<uint8_t> preview(2 * 2 * 3), row(12);
  EXPECT_FALSE(ReadPreview({2, 2}, preview.data(), row.data()));
  EXPECT_FALSE(store::LastErrorText.empty());
}

TEST(PreviewRow, GoesThroughTheTablesOfTheMaskAndAllThreeWithChrominance) {
  CorrectionStateRecord state;
  for (int i = 0; i < 256; ++i) {
    state.tables[0][i] = static_cast<uint8_t>(255 - i);
    state.tables[1][i] = static_cast<uint8_t>(i / 2);
    state.tables[2][i] = static_cast<uint8_t>(std::min(255, i + 40));
  }
  const LumaTables luma = BuildLumaTables(7);
  const uint8_t in[6] = {10, 100, 200, 255, 0, 128};
  uint8_t out[6];
  CorrectPreviewRow(in, out, 2, 1, state, luma);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{245, 100, 200, 0, 0, 128}));
  CorrectPreviewRow(in, out, 2, 6, state, luma);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{10, 50, 240, 255, 0, 168}));

  // A chrominance other than 1.0 takes every table, whatever the mask.
  state.current.chroma = 0;
  CorrectPreviewRow(in, out, 2, 1, state, luma);
  for (int p = 0; p < 2; ++p) {
    uint8_t r = state.tables[0][in[3 * p]], g = state.tables[1][in[3 * p + 1]],
            b = state.tables[2][in[3 * p + 2]];
    ApplyChroma(r, g, b, 0, luma);
    EXPECT_EQ(out[3 * p], r);
    EXPECT_EQ(out[3 * p + 1], g);
    EXPECT_EQ(out[3 * p + 2], b);
    EXPECT_EQ(r, g);  // chrominance 0 is grey
  }
}

}  // namespace
}  // namespace process
