// The correction made part of the image: grey pixels of both photometric
// kinds, RGB pixels through the masked tables and the chrominance, and
// palette images keeping the corrected palette, each computed here per
// pixel; the neutral state afterwards; the uncorrected palette kept across
// quick corrections and taken anew when another command set a palette.
#include "process/colour_correction_apply.h"

#include <gtest/gtest.h>

#include <cmath>

#include "formats/tiff_reader.h"
#include "process/colour_correction.h"
#include "process/image_store_fixture.h"
#include "scoped_value.h"

namespace process {
namespace {

using process_testing::Image;
using process_testing::RandomImage;

class ApplyCorrection : public process_testing::ImageStoreTest {
 protected:
  void SetUp() override {
    ImageStoreTest::SetUp();
    ResetCorrection();
    CorrectionState.paletteSaved = false;
    store::ImageModified = false;
  }
  // The grey palette is rebuilt as the program's start-up wires it.
  testing_support::ScopedValue<decltype(RebuildGreyPaletteHook)> rebuild_{
      RebuildGreyPaletteHook, +[] {
        formats::DefaultGrayCurve();
        formats::BuildGrayPalette();
      }};
  void LoadGrey(const Image& image, int photometric) {
    Load(image, photometric);
    store::ImageDesc.MaxSampleValue = static_cast<uint16_t>((1 << image.bits) - 1);
    formats::DefaultGrayCurve();
    formats::BuildGrayPalette();
  }
  void RandomPalette() {
    std::mt19937 random(9);
    for (auto& c : store::Palette)
      c = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
           static_cast<uint8_t>(random())};
  }
  static void ExpectNeutral() {
    EXPECT_EQ(CorrectionState.current, ColourCorrection{});
    EXPECT_EQ(CorrectionState.previous, ColourCorrection{});
    EXPECT_EQ(CorrectionState.mask, 7);
    EXPECT_FALSE(CorrectionState.pending);
    EXPECT_TRUE(store::ImageModified);
  }
};

TEST_F(ApplyCorrection, GreyPixelsBecomeTheirCorrectedLevelForBothPhotometricKinds) {
  struct Case {
    int bits, photometric;
  } cases[] = {{8, 1}, {8, 0}, {4, 1}, {4, 0}, {2, 0}, {1, 1}};
  for (const Case& c : cases) {
    const Image source = RandomImage(29, 7, c.bits, 1, 3 + c.bits);  // odd: padding bits
    LoadGrey(source, c.photometric);
    const auto palette = store::Palette;
    ResetCorrection();
    for (int i = 0; i < 6; ++i) AdjustBrightness(+1);
    AdjustContrast(+1);
    AdjustGamma(+1);
    ShowCorrectedPalette();  // as the quick correction leaves it
    const ChannelTable red = BuildChannelTable(CorrectionState.current.channel[0]);
    CorrectionState.pending = true;
    store::ImageModified = false;
    ASSERT_TRUE(ApplyCorrectionToImage()) << c.bits;
    const int max = (1 << c.bits) - 1;
    Image want = source;
    for (uint8_t& v : want.values) {
      const int level = red[palette[v].r] >> (8 - c.bits);
      v = static_cast<uint8_t>(c.photometric == 0 ? max - level : level);
    }
    EXPECT_EQ(Current(), want) << c.bits << " bits, photometric " << c.photometric;
    ExpectNeutral();
    // The grey palette is the image's own ramp again, not the corrected one.
    for (int v = 0; v <= max; ++v) EXPECT_EQ(store::Palette[v].r, palette[v].r) << v;
  }
}

TEST_F(ApplyCorrection, RgbGoesThroughTheMaskedTablesThenTheChrominance) {
  const Image source = RandomImage(301, 5, 8, 3, 21);  // rows of several blocks' worth
  Load(source);
  RandomPalette();
  const auto palette = store::Palette;
  CorrectionState.mask = 5;  // red and blue
  AdjustContrast(+1);
  AdjustContrast(+1);
  AdjustBrightness(-1);
  AdjustGamma(-1);
  AdjustChroma(-1);
  for (int i = 0; i < 4; ++i) AdjustChroma(-1);  // 176
  const ChannelTable r = BuildChannelTable(CorrectionState.current.channel[0]);
  const ChannelTable b = BuildChannelTable(CorrectionState.current.channel[2]);
  const int f = CorrectionState.current.chroma;
  ASSERT_EQ(f, 176);
  ASSERT_TRUE(ApplyCorrectionToImage());
  Image want = source;
  for (size_t i = 0; i < want.values.size(); i += 3) {
    int c[3] = {r[want.values[i]], want.values[i + 1], b[want.values[i + 2]]};
    const long double y =
        std::nearbyint(0.3L * c[0]) + std::nearbyint(0.59L * c[1]) + std::nearbyint(0.11L * c[2]);
    for (int k = 0; k < 3; ++k)
      want.values[i + k] = static_cast<uint8_t>(std::clamp(
          static_cast<int>(std::floor(c[k] * f / 256.0) + std::floor(y * (256 - f) / 256.0)), 0,
          255));
  }
  EXPECT_EQ(Current(), want);
  ExpectNeutral();
  for (int i = 0; i < 256; ++i) EXPECT_EQ(store::Palette[i].g, palette[i].g);
}

TEST_F(ApplyCorrection, PaletteImagesKeepTheCorrectedPaletteAndTheirPixels) {
  const Image source = RandomImage(13, 4, 4, 1, 2);
  Load(source, 3);
  RandomPalette();
  const auto palette = store::Palette;
  SaveUnchangedPalette();
  AdjustMax(-1);
  AdjustGamma(+1);
  ShowCorrectedPalette();  // a quick correction showed it already
  const ChannelTable t = BuildChannelTable(CorrectionState.current.channel[1]);
  ASSERT_TRUE(ApplyPendingCorrection());
  EXPECT_EQ(Current(), source);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(store::Palette[i].r, t[palette[i].r]) << i;
    EXPECT_EQ(store::Palette[i].b, t[palette[i].b]) << i;
  }
  ExpectNeutral();
  // The corrected palette is now the uncorrected one of the next steps.
  const auto applied = store::Palette;
  AdjustBrightness(+1);
  ShowCorrectedPalette();
  EXPECT_EQ(store::Palette[3].r, std::min(255, applied[3].r + 4));
}

TEST_F(ApplyCorrection, PendingMeansAChannelDiffersFromNeutral) {
  const Image source = RandomImage(6, 3, 8, 3, 4);
  Load(source);
  AdjustChroma(-1);  // the chrominance alone is not applied
  EXPECT_FALSE(ApplyPendingCorrection());
  EXPECT_EQ(Current(), source);
  EXPECT_FALSE(store::ImageModified);
  ResetCorrection();
  EXPECT_FALSE(ApplyPendingCorrection());
  AdjustBrightness(+1);
  EXPECT_TRUE(ApplyPendingCorrection());
  EXPECT_NE(Current(), source);
  EXPECT_FALSE(ApplyPendingCorrection());  // once only
}

TEST_F(ApplyCorrection, TheUncorrectedPaletteIsTakenAnewWhenAnotherCommandSetsOne) {
  RandomPalette();
  const auto first = store::Palette;
  AdjustBrightness(+1);
  ShowCorrectedPalette();
  AdjustBrightness(+1);
  ShowCorrectedPalette();  // from the first palette, not from the shown one
  EXPECT_EQ(store::Palette[0].r, std::min(255, first[0].r + 8));
  // A new palette (another image, a reduction) is the base from now on.
  for (auto& c : store::Palette) c = {100, 100, 100};
  ShowCorrectedPalette();
  EXPECT_EQ(store::Palette[0].g, 108);
  EXPECT_EQ(UnchangedPalette()[0].g, 100);
}

TEST_F(ApplyCorrection, RefusesLayoutsItCannotRewrite) {
  Load(RandomImage(4, 2, 8, 1, 1), 1);
  store::ImageDesc.SamplesPerPixel = 2;
  AdjustBrightness(+1);
  EXPECT_FALSE(ApplyCorrectionToImage());
  EXPECT_FALSE(store::LastErrorText.empty());
  EXPECT_NE(CorrectionState.current, ColourCorrection{});  // kept for another try
}

}  // namespace
}  // namespace process
