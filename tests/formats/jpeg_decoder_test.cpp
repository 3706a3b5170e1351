// The decoder's inverse DCT against a floating-point transform of the same
// quarter-precision coefficients, its vector and plain forms against each
// other, and the fuzz seeds and finds replayed through the reader.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "formats/jpeg_colour.h"
#include "formats/jpeg_idct.h"
#include "formats/jpeg_reader.h"
#include "tiff_test_support.h"

namespace {

// First pass of a block of coefficients (natural order) through the table.
std::vector<int16_t> FirstPass(const std::vector<int16_t>& table, const int32_t* coefficients) {
  std::vector<int16_t> sums(64, 0);
  for (int p = 0; p < 64; ++p) {
    // Zero coefficients are skipped as the sums start at zero, but position 0 goes through the
    // table whatever its value.
    if (coefficients[p] == 0 && p != 0) continue;
    // p & ~7 is the start of the coefficient's row and p & 7 its place in that row: p = 19 adds to
    // the eight sums from 16 on, with frequency 3.
    formats::AddJpegProducts(sums.data() + (p & ~7), table.data(), p & 7,
                             formats::JpegQuarterIndex(coefficients[p]));
  }
  return sums;
}

TEST(JpegIdct, MatchesTheExactTransformOfTheQuarterValuesAndBothFormsAgree) {
  std::vector<int16_t> table(formats::kJpegProductEntries);
  formats::BuildJpegProductTable(table.data());
  // A fixed seed gives the same blocks on each run, so a failure can be repeated.
  std::mt19937 random(5);
  int worst = 0;
  for (int block = 0; block < 2000; ++block) {
    // Sparse blocks of typical photos and dense ones with large values.
    int32_t c[64] = {};
    const int count = block % 2 == 0 ? 1 + static_cast<int>(random() % 10) : 64;
    // The dense blocks reach from -1100 to 1099, past the -1024 to 1023 that the quarter index
    // covers, so clamping is exercised too.
    const int range = block % 2 == 0 ? 300 : 1100;
    for (int i = 0; i < count; ++i) {
      c[random() % 64] = static_cast<int32_t>(random() % (2 * range)) - range;
    }
    // Set after the loop, which may have hit position 0 with a value outside this range.
    c[0] = static_cast<int32_t>(random() % 2048) - 1024;
    const std::vector<int16_t> sums = FirstPass(table, c);
    uint8_t fast[64], plain[64];
    formats::TransformJpegColumns(sums.data(), fast, 8);
    formats::TransformJpegColumnsPortable(sums.data(), plain, 8);
    // The two forms must agree exactly; only then does the comparison of `fast` with the exact
    // transform below speak for both.
    ASSERT_EQ(std::vector<uint8_t>(fast, fast + 64), std::vector<uint8_t>(plain, plain + 64));
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        double f = 0;
        for (int v = 0; v < 8; ++v) {
          for (int u = 0; u < 8; ++u) {
            // The reference has to use the same coarse value as the table. Coefficient 10 gives
            // (10 + 1024) >> 2 = 258, so q = 2.
            const int q = std::clamp((c[v * 8 + u] + 1024) >> 2, 0, 511) - 256;
            // The middle of the four coefficients that share q: for q = 2 these are 8 to 11, taken
            // as 9.5. The group 0 to 3 counts as 0.
            const double value = q == 0 ? 0 : 4.0 * q + 1.5;
            const double cu = u == 0 ? std::sqrt(0.5) : 1, cv = v == 0 ? std::sqrt(0.5) : 1;
            f += cu * cv / 4 * value * std::cos((2 * x + 1) * u * M_PI / 16) *
                 std::cos((2 * y + 1) * v * M_PI / 16);
          }
        }
        // Samples are centred on zero in the transform; 128 moves them back to the range of a
        // byte.
        const int exact = std::clamp(static_cast<int>(std::lround(f + 128)), 0, 255);
        worst = std::max(worst, std::abs(exact - fast[y * 8 + x]));
      }
    }
  }
  EXPECT_LE(worst, 1);
}

TEST(JpegIdct, ABlockOfOnlyItsDcTermIsFlat) {
  std::vector<int16_t> table(formats::kJpegProductEntries);
  formats::BuildJpegProductTable(table.data());
  // The values include both ends of the range, 3, which shares the quarter index of 0, and 5000,
  // which has to be clamped.
  for (int32_t dc : {-1024, -300, -5, 0, 3, 17, 640, 1023, 5000}) {
    int32_t c[64] = {dc};
    const std::vector<int16_t> sums = FirstPass(table, c);
    uint8_t out[64];
    formats::TransformJpegColumns(sums.data(), out, 8);
    // JpegDcSample computes the sample from the first sum alone, so it must give what the full
    // transform gives for such a block.
    for (uint8_t s : out) ASSERT_EQ(s, formats::JpegDcSample(sums[0])) << dc;
  }
}

// Every pixel of a row is the table formula, clamped, whatever the width
// and the chrominance sampling; nothing is written beyond the slack.
TEST(JpegColour, RowsAreTheTableSumsClamped) {
  // The tables are indexed by the raw chrominance byte, with 128 standing for no colour.
  const auto& t = formats::kJpegColour;
  EXPECT_EQ(t.crToR[255], 178);  // 1.402 x 127
  EXPECT_EQ(t.cbToB[0], -227);   // 1.772 x -128
  std::mt19937 random(9);
  // With a shift of 1 one chrominance sample serves two neighbouring pixels; with 0 each pixel has
  // its own.
  for (int hShift : {0, 1}) {
    for (int32_t width : {1, 7, 8, 13, 16, 29}) {
      // Rounded up to a multiple of 16, since work is done on groups of pixels: width 13 gets 16
      // entries, 29 gets 32.
      const int32_t padded = (width + 15) / 16 * 16;
      std::vector<uint8_t> y(padded), cb(padded), cr(padded);
      for (auto* v : {&y, &cb, &cr})
        for (auto& s : *v) s = static_cast<uint8_t>(random());
      std::vector<int16_t> terms(3 * padded);
      formats::JpegChromaTerms(cb.data(), cr.data(), padded >> hShift, hShift, terms.data(),
                               terms.data() + padded, terms.data() + 2 * padded);
      // The fill value marks bytes not written; four of them lie beyond the slack even at the
      // largest extent.
      std::vector<uint8_t> rgb(padded * 3 + formats::kJpegRgbSlack + 4, 0xEE);
      formats::JpegTermsToRgb(y.data(), terms.data(), terms.data() + padded,
                              terms.data() + 2 * padded, width, rgb.data());
      for (int32_t x = 0; x < width; ++x) {
        const int c = x >> hShift;
        const int expected[3] = {std::clamp(y[x] + t.crToR[cr[c]], 0, 255),
                                 std::clamp(y[x] - t.cbToG[cb[c]] - t.crToG[cr[c]], 0, 255),
                                 std::clamp(y[x] + t.cbToB[cb[c]], 0, 255)};
        for (int i = 0; i < 3; ++i) {
          ASSERT_EQ(rgb[3 * x + i], expected[i]) << "width " << width << " pixel " << x;
        }
      }
      // Output may come in groups of 8 pixels, 24 bytes each: width 13 allows 48 bytes plus the
      // slack, and what follows must still hold the fill value.
      const size_t written = (width + 7) / 8 * 24 + formats::kJpegRgbSlack;
      for (size_t i = written; i < rgb.size(); ++i) ASSERT_EQ(rgb[i], 0xEE);
    }
  }
}

class JpegSeeds : public tiff_testing::ReaderTest {
 protected:
  void TearDown() override {
    // Releases a decoder that a failed test left prepared, before the base fixture is taken down.
    formats::ReleaseJpeg();
    ReaderTest::TearDown();
  }
};

// Every seed of the fuzz target, and every input it found, goes through
// both parts and ends released, loaded or with one of the reader's texts.
TEST_F(JpegSeeds, FuzzSeedsAndFindsLoadOrFailWithAText) {
  const auto dir = std::filesystem::path(QUOLL_SOURCE_DIR) / "fuzz/seeds/jpeg_reader_fuzz";
  int files = 0, loaded = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream f(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
    const std::string dos = Put("SEED.JPG", bytes);
    store::StoreInit();
    // Cleared for each file, so that a text from an earlier one cannot pass for this one's
    // failure.
    store::LastErrorText.clear();
    if (formats::ReadJpegHeader(dos) && formats::ReadJpegImage(dos, channel_)) {
      // A loaded image must fill its full extent in the store, rows times bytes per row.
      EXPECT_EQ(store::ImageEnd - store::ImageStart,
                store::ImageDesc.Height * store::ImageDesc.BytesPerRow);
      ++loaded;
    } else {
      EXPECT_FALSE(store::LastErrorText.empty());
    }
    // Checked after success and failure alike, with no release by the test in between, so the
    // reader itself must have let go.
    EXPECT_FALSE(formats::JpegPrepared());
    ++files;
  }
  // The minimum counts keep the test from passing on an empty directory or with nearly everything
  // refused.
  EXPECT_GE(files, 10);
  EXPECT_GE(loaded, 9);
}

}  // namespace
