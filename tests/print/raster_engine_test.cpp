// The raster engine against a reference written from the rules of the
// printer raster (nearest source pixel and row, darkness of palette and RGB
// pixels, the 4 x 4 thresholds, ink = 1), on every pixel kind, enlarged and
// reduced; bands completed with empty rows; the errors and the hooks.
#include "print/raster_engine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "print/print_store_fixture.h"
#include "print/raster_test_support.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"

namespace {

using print_testing::BandCollector;
using print_testing::Dots;
using print_testing::ReferenceDots;
using print_testing::ReferenceSource;
using process_testing::Image;
using process_testing::RandomImage;

using print_testing::ImageCase;

// Tests run RenderRaster on an image loaded into the store and compare the dots with
// ReferenceDots, computed from the copy of the image in memory and the same store::Palette. Render
// is the path for runs that must succeed: it rewinds the channel, lets a BandCollector unpack the
// bands and returns the dots. Tests that expect a failure call RenderRaster themselves, because
// Render reports one as a test error. A job is built from the current image, so load the image and
// change store::ImageDesc before calling RasterJobForImage.
class RasterEngineTest : public print_testing::PrintStoreTest {
 protected:
  void SetUp() override {
    PrintStoreTest::SetUp();
    RandomPalette(7);
  }
  // Renders the current image with the channel at its first row.
  Dots Render(print::RasterJob job, BandCollector& bands) {
    // With the width set, the collector cuts rows to the length ReferenceDots gives them and
    // checks that the padding bits are 0. Left at 0, a 10 dot row would come back as 16 dots.
    bands.width = job.targetWidth;
    RewindImage();
    EXPECT_TRUE(print::RenderRaster(job, bands.Sink())) << store::LastErrorText;
    return bands.dots;
  }
  Dots Render(uint32_t width, uint32_t height) {
    BandCollector bands;
    return Render(print::RasterJobForImage(width, height, 1, 0), bands);
  }
};

TEST_F(RasterEngineTest, EveryPixelKindMatchesTheReference) {
  // Photometric 0 is white is zero, 1 black is zero, 2 RGB and 3 palette. Enlarging and reducing
  // round differently: from 23 to 9 columns, target 1 takes source 3 (2.56 rounded up), while from
  // 7 to 29, target 28 takes source 6 (6.76 rounded down). Widths such as 13 pixels of 1 bit or 9
  // of 4 bits end a source row inside a byte.
  const ImageCase<uint32_t> cases[] = {
      {"grey 8 black is zero, enlarged", RandomImage(7, 5, 8, 1, 1), 1, 29, 13},
      {"grey 8 white is zero, reduced", RandomImage(23, 17, 8, 1, 2), 0, 9, 6},
      {"grey 4, wider and lower", RandomImage(9, 12, 4, 1, 3), 1, 20, 5},
      {"grey 2, narrower and higher", RandomImage(15, 4, 2, 1, 4), 0, 6, 11},
      {"1 bit white is zero", RandomImage(13, 7, 1, 1, 5), 0, 30, 15},
      {"1 bit black is zero", RandomImage(21, 9, 1, 1, 6), 1, 11, 9},
      {"palette 8", RandomImage(11, 6, 8, 1, 7), 3, 17, 10},
      {"palette 4", RandomImage(10, 10, 4, 1, 8), 3, 7, 7},
      {"palette 1", RandomImage(12, 3, 1, 1, 9), 3, 12, 3},
      {"RGB", RandomImage(12, 9, 8, 3, 10), 2, 19, 4},
      {"RGB, same size", RandomImage(16, 8, 8, 3, 11), 2, 16, 8},
  };
  ForEachLoaded(cases, [this](const ImageCase<uint32_t>& c) {
    const ReferenceSource source{c.image, c.photometric, store::Palette};
    EXPECT_EQ(Render(c.width, c.height), ReferenceDots(source, c.width, c.height));
  });
}

TEST_F(RasterEngineTest, PlanarRgbCombinesItsPlanes) {
  const Image rgb = LoadRandom(9, 5, 8, 3, 12);
  // The same pixels stored plane after plane.
  store::ImageDescRecord& d = store::ImageDesc;
  // A row now holds one sample per pixel, so sample p of row y lies p x 5 + y rows of 9 bytes into
  // the store. The three planes take 135 bytes, as many as the interleaved pixels they overwrite;
  // the reference still reads the interleaved copy in rgb.
  d.Planes = 3, d.PlanarConfig = 2, d.BytesPerRow = rgb.width;
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < rgb.height; ++y)
      for (int x = 0; x < rgb.width; ++x) {
        const uint8_t v = rgb.values[(static_cast<size_t>(y) * rgb.width + x) * 3 + p];
        ASSERT_TRUE(process::WriteImageBytes((p * rgb.height + y) * rgb.width + x, &v, 1));
      }
  EXPECT_EQ(Render(14, 7), ReferenceDots({rgb, 2, store::Palette}, 14, 7));
}

TEST_F(RasterEngineTest, WindowOfTheImage) {
  const Image bits = LoadRandom(30, 12, 1, 1, 13, 0);
  print::RasterJob job = print::RasterJobForImage(19, 9, 1, 0);
  // Column 5 begins inside the first byte of the 1 bit row. The last dot, 18 of 19, takes window
  // column 18 x 17 / 19 = 16, which is image column 21; the last row takes image row 10.
  job.firstColumn = 5, job.columns = 17, job.firstRow = 3, job.rows = 8;
  BandCollector bands;
  ReferenceSource source{bits, 0, store::Palette};
  source.firstColumn = 5, source.columns = 17, source.firstRow = 3, source.rows = 8;
  EXPECT_EQ(Render(job, bands), ReferenceDots(source, 19, 9));
}

TEST_F(RasterEngineTest, ThresholdEnds) {
  // 248 and more always print, 0 never, 247 not everywhere (white is zero).
  const struct {
    uint8_t value;
    int dotsOf64;
  } cases[] = {{0, 0}, {16, 4}, {247, 60}, {248, 64}, {255, 64}};
  // An 8 x 8 target holds the 4 x 4 matrix four times, so each threshold passed adds 4 dots. The
  // value 16 passes only the lowest, 15, and 247 passes all but the highest, 255.
  for (const auto& c : cases) {
    Load(Image{8, 8, 8, 1, std::vector<uint8_t>(64, c.value)}, 0);
    int dots = 0;
    for (const auto& row : Render(8, 8))
      for (uint8_t dot : row) dots += dot;
    EXPECT_EQ(dots, c.dotsOf64) << int{c.value};
  }
}

TEST_F(RasterEngineTest, BandsOfPinRowsCompletedWithEmptyRows) {
  const Image grey = LoadRandom(6, 6, 8, 1, 14, 0);
  BandCollector bands;
  const Dots dots = Render(print::RasterJobForImage(10, 21, 8, 1), bands);
  ASSERT_EQ(bands.calls, 2);  // 21 rows in bands of 16
  EXPECT_EQ(bands.rowsUnit, 8u);
  EXPECT_EQ(bands.passes, 2u);
  EXPECT_EQ(bands.bytesPerRow, 2u);
  ASSERT_EQ(dots.size(), 32u);
  // The reference knows nothing of bands, so only the 21 real rows are compared with it; the 11
  // that fill the second band must be blank.
  Dots rendered(dots.begin(), dots.begin() + 21);
  EXPECT_EQ(rendered, ReferenceDots({grey, 0, store::Palette}, 10, 21));
  for (size_t row = 21; row < 32; ++row) EXPECT_EQ(dots[row], std::vector<uint8_t>(10, 0)) << row;
}

TEST_F(RasterEngineTest, ShortRowIsAnInternalError) {
  Load(RandomImage(10, 4, 8, 1, 15), 1);
  store::ImageDesc.Height = 6;  // two rows more than the store holds
  BandCollector bands;
  RewindImage();
  EXPECT_FALSE(print::RenderRaster(print::RasterJobForImage(10, 6, 1, 0), bands.Sink()));
  EXPECT_EQ(store::LastErrorText, "Interner Fehler!");
}

TEST_F(RasterEngineTest, UnusableJobsFail) {
  Load(RandomImage(10, 4, 8, 1, 16), 1);
  const struct {
    const char* name;
    void (*change)(print::RasterJob&);
    const char* text;
  } cases[] = {
      {"window beyond the image", [](print::RasterJob& j) { j.firstColumn = 3; },
       "Interner Fehler!"},
      {"16 bits", [](print::RasterJob& j) { j.bits = 16; }, "Interner Fehler!"},
      {"two planes of three samples", [](print::RasterJob& j) { j.samples = 3, j.planes = 2; },
       "Interner Fehler!"},
      {"a target wider than any paper", [](print::RasterJob& j) { j.targetWidth = 4'000'000'000u; },
       "Nicht gen\x81gend Speicher"},
      {"an image wider than any store",
       [](print::RasterJob& j) { j.width = 3'000'000'000u, j.columns = j.width; },
       "Nicht gen\x81gend Speicher"},
  };
  for (const auto& c : cases) {
    print::RasterJob job = print::RasterJobForImage(10, 4, 1, 0);
    c.change(job);
    BandCollector bands;
    // Several cases expect the same text, so without clearing it a case that set none could pass
    // on its predecessor's.
    store::LastErrorText.clear();
    EXPECT_FALSE(print::RenderRaster(job, bands.Sink())) << c.name;
    EXPECT_EQ(store::LastErrorText, c.text) << c.name;
    EXPECT_EQ(bands.calls, 0) << c.name;
  }
}

// The hooks here are a lambda without captures and a plain function, so their counts live outside
// the test, which must zero them before each use.
int ProgressCalls = 0;
int AbortCalls = 0;
// True on the second call alone, so a count of exactly 2 also shows that the raster stops asking
// once told to abort.
bool AbortOnSecondCall() { return ++AbortCalls == 2; }

TEST_F(RasterEngineTest, ProgressPerSourceRowAndTheAbortHookForTheRaster) {
  Load(RandomImage(4, 40, 8, 1, 17), 1);
  store::ProgressHook = [](int32_t, int32_t total) {
    EXPECT_EQ(total, 40);
    ++ProgressCalls;
  };
  ProgressCalls = 0;
  EXPECT_EQ(Render(4, 10).size(), 10u);
  // Reducing 40 rows to 10 skips most source rows, yet progress counts those too.
  EXPECT_EQ(ProgressCalls, 40);

  // The job's abort check answers while the raster runs, then the previous
  // hook is back.
  AbortCalls = 0;
  print::RasterJob job = print::RasterJobForImage(4, 10, 1, 0);
  job.abortCheck = AbortOnSecondCall;
  BandCollector bands;
  store::LastErrorText.clear();
  RewindImage();
  EXPECT_FALSE(print::RenderRaster(job, bands.Sink()));
  EXPECT_EQ(AbortCalls, 2);
  EXPECT_EQ(store::LastErrorText, "Druckvorgang abgebrochen");
  EXPECT_EQ(store::AbortHook, store::NeverAbort);
  EXPECT_LT(bands.calls, 10);
}

TEST_F(RasterEngineTest, SinkThatFailsStopsTheRaster) {
  Load(RandomImage(4, 8, 8, 1, 18), 1);
  int calls = 0;
  RewindImage();
  // The sink accepts two bands and refuses the third; a count of 3 shows that no band follows a
  // refusal.
  EXPECT_FALSE(print::RenderRaster(
      print::RasterJobForImage(4, 8, 1, 0),
      [&calls](const uint8_t*, uint32_t, uint32_t, uint32_t) { return ++calls < 3; }));
  EXPECT_EQ(calls, 3);
}

// The two kinds of table round at different points. A palette entry rounds its weighted light and
// subtracts the sum from 255, so {5, 50, 50} gives 217; the RGB tables round the weighted darkness
// of each channel, which for the same colour adds up to 75 + 121 + 23 = 219.
TEST(PrintGreyTables, DarknessOfPaletteAndRgb) {
  std::array<store::Rgb, 256> palette{};
  palette[1] = {255, 255, 255};
  palette[2] = {5, 50, 50};  // 0.3 x 5 = 1.5 and 0.59 x 50 = 29.5 round up
  const print::PrintGreyTables t = print::BuildPrintGreyTables(palette);
  EXPECT_EQ(t.palette[0], 255);
  EXPECT_EQ(t.palette[1], 0);
  EXPECT_EQ(t.palette[2], 255 - (2 + 30 + 6));
  // The rounded weights add up to exactly 255, so the sum for black still fits a byte.
  EXPECT_EQ(t.red[0] + t.green[0] + t.blue[0], 77 + 150 + 28);
  EXPECT_EQ(t.red[255] + t.green[255] + t.blue[255], 0);
  EXPECT_EQ(t.green[205], 30);  // (255 - 205) x 0.59 = 29.5
}

}  // namespace
