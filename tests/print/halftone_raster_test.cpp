// The halftone raster: the new bitmap holds the printer raster's dots of
// the old image (1 = black) at the chosen size, with its descriptor; a key
// with "yes" to the question stops it, a full store refuses it, and either
// way the old image stays.
#include "print/halftone_raster.h"

#include <gtest/gtest.h>

#include "machine/cp437.h"
#include "print/print_store_fixture.h"
#include "print/raster_test_support.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/line_store.h"

namespace {

using print_testing::Dots;
using print_testing::ImageCase;
using print_testing::ReferenceDots;
using process_testing::Image;
using process_testing::RandomImage;

// Splits the flat, row-major values into one vector per row, the shape ReferenceDots returns, so
// the two compare directly. It takes one value per pixel, which holds because the bitmap has a
// single channel.
Dots AsDots(const Image& bitmap) {
  Dots dots;
  for (int32_t y = 0; y < bitmap.height; ++y)
    dots.emplace_back(bitmap.values.begin() + y * bitmap.width,
                      bitmap.values.begin() + (y + 1) * bitmap.width);
  return dots;
}

class HalftoneTest : public print_testing::PrintStoreTest {
 protected:
  using PrintStoreTest::PrintStoreTest;
};

TEST_F(HalftoneTest, BitmapOfThePrinterRasterAtTheNewSize) {
  const ImageCase<uint32_t> cases[] = {
      {"RGB enlarged", RandomImage(20, 10, 8, 3, 1), 2, 30, 15},
      {"grey reduced", RandomImage(33, 21, 8, 1, 2), 1, 11, 7},
      {"1 bit black is zero", RandomImage(12, 12, 1, 1, 3), 1, 17, 17},
      {"palette 4", RandomImage(9, 4, 4, 1, 4), 3, 18, 8},
  };
  ForEachLoaded(cases, [this](const ImageCase<uint32_t>& c) {
    // Set before the call so that the palette case has known colours. Entry 0 starts as {0, 0, 7}
    // and entry 1 has green 9, so the 255 and 0 expected afterwards prove that both entries were
    // replaced.
    for (int i = 0; i < 16; ++i) store::Palette[i] = {uint8_t(i * 16), uint8_t(i * 9), 7};
    // Only tag 306 is to survive. It sits between the two dropped ones, so the test also sees
    // whether it moves up to slot 0.
    store::ImageDesc.TagCount = 3;
    store::ImageDesc.Tags[0].tag = 320, store::ImageDesc.Tags[1].tag = 306;
    store::ImageDesc.Tags[2].tag = 290;
    // The old end and the old colours must be taken now: the call moves the image and overwrites
    // the palette, while the reference raster still needs the palette the source was drawn with.
    const int32_t oldEnd = store::ImageEnd;
    const auto palette = store::Palette;
    store::ImageModified = false;
    ASSERT_TRUE(print::HalftoneImage(store::ImageDesc, c.width, c.height)) << store::LastErrorText;
    EXPECT_EQ(store::ImageStart, oldEnd);
    const store::ImageDescRecord& d = store::ImageDesc;
    EXPECT_EQ(d.Photometric, 0);
    EXPECT_EQ(d.BitsPerSample, 1);
    EXPECT_EQ(d.MaxSampleValue, 1);
    // Rows take whole bytes: 17 dots need 3 bytes, 30 need 4.
    EXPECT_EQ(d.BytesPerRow, static_cast<int32_t>((c.width + 7) / 8));
    // The resolution grows with the size, so the printed size stays the same: 20 to 30 pixels
    // gives 300 * 30 / 20 = 450, and 33 to 11 gives 100.
    EXPECT_EQ(d.XResNum, static_cast<int32_t>(300 * c.width / c.image.width));
    EXPECT_EQ(d.YResNum, static_cast<int32_t>(300 * c.height / c.image.height));
    ASSERT_EQ(d.TagCount, 1);
    EXPECT_EQ(d.Tags[0].tag, 306);
    EXPECT_EQ(store::Palette[0].r, 255);
    EXPECT_EQ(store::Palette[1].g, 0);
    EXPECT_TRUE(store::ImageModified);
    EXPECT_EQ(AsDots(Current()),
              ReferenceDots({c.image, c.photometric, palette}, c.width, c.height));
  });
}

// Answer reads this at each call, so a test changes the reply without installing another hook.
bool AnswerYes = false;
bool AnyKeyWaits() { return true; }
uint8_t SomeKey() { return ' '; }
bool Answer(std::string_view question) {
  EXPECT_EQ(question, "Vorgang abbrechen");
  return AnswerYes;
}

TEST_F(HalftoneTest, AKeyAsksWhetherToStop) {
  const Image grey = LoadRandom(10, 10, 8, 1, 5, 1);
  store::KeyPressedHook = AnyKeyWaits;
  store::ReadKeyHook = SomeKey;
  store::AskHook = Answer;
  const store::ImageDescRecord before = store::ImageDesc;
  const int32_t start = store::ImageStart, end = store::ImageEnd;
  AnswerYes = true;
  EXPECT_FALSE(print::HalftoneImage(store::ImageDesc, 20, 20));
  EXPECT_EQ(store::LastErrorText, "Vorgang abgebrochen");
  // Descriptor, bounds and pixels are all compared, since the second run below starts from this
  // same image without loading it again.
  EXPECT_EQ(store::ImageDesc, before);
  EXPECT_EQ(store::ImageStart, start);
  EXPECT_EQ(store::ImageEnd, end);
  EXPECT_EQ(Current(), grey);

  AnswerYes = false;  // "no" goes on
  // The hooks are still installed, so a key waits here too and only the answer differs.
  EXPECT_TRUE(print::HalftoneImage(store::ImageDesc, 20, 20));
  EXPECT_EQ(store::ImageDesc.Width, 20);
}

class HalftoneInASmallStore : public HalftoneTest {
 protected:
  HalftoneInASmallStore() : HalftoneTest(1ull << 20) {}
};

TEST_F(HalftoneInASmallStore, AFullStoreKeepsTheImage) {
  store::SwapLimit = 0;
  const Image grey = LoadRandom(300, 300, 8, 1, 6, 1);
  const store::ImageDescRecord before = store::ImageDesc;
  // At one bit a dot this needs 750 bytes a row, 4,500,000 in all, against the 1 << 20 = 1,048,576
  // given to the fixture; the 90,000 bytes of the source fit.
  EXPECT_FALSE(print::HalftoneImage(store::ImageDesc, 6000, 6000));
  EXPECT_EQ(store::LastErrorText, "Nicht genügend Speicher"_cp437.Str());
  EXPECT_EQ(store::ImageDesc, before);
  EXPECT_EQ(Current(), grey);
}

}  // namespace
