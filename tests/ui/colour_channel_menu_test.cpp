// The channel choice on the 320 x 200 x 256 VGA mode with keys typed as the
// menu asks: the hot letters give their masks, Esc keeps everything, grey
// images choose without a menu; the histogram follows the choice. The
// permanent application through its window.
#include "ui/colour_channel_menu.h"

#include <gtest/gtest.h>

#include <deque>

#include "display/graphics_fixture.h"
#include "process/colour_correction.h"
#include "process/image_rows.h"
#include "scoped_value.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/line_store.h"
#include "ui/text_output.h"

namespace {

// Keys for the menu, shared by the two hook functions below and emptied for each test.
std::deque<uint8_t> Typed;
bool TypedPressed() { return !Typed.empty(); }
// With no key left the test is marked as failed and Esc is returned, so that the menu can end
// instead of waiting for ever.
uint8_t TypedRead() {
  if (Typed.empty()) {
    ADD_FAILURE() << "a key was read with none left";
    return 27;
  }
  const uint8_t c = Typed.front();
  Typed.pop_front();
  return c;
}

class ChannelChoice : public ::testing::Test {
 protected:
  // The members that hold the hooks are constructed before this body runs, so they exist before
  // the hooks are replaced here.
  ChannelChoice() : gm_(display::kVgaStandard) {
    EXPECT_TRUE(gm_.Enter(320, 200, 8, 8));
    store::StoreStartup();
    store::StoreInit();
    EXPECT_TRUE(store::AllocChannel(store::ImageChannel));
    store::PointChannelAtStore(store::ImageChannel);
    Typed.clear();
    store::ReadKeyHook = TypedRead;
    store::KeyPressedHook = TypedPressed;
    store::ProgressHook = ui::GraphProgress;
    process::ResetCorrection();
    // CorrectionState is global and outlives a test, so the flags an earlier test may have set are
    // cleared explicitly.
    process::CorrectionState.channelChosen = false;
    process::CorrectionState.paletteSaved = false;
  }
  ~ChannelChoice() override {
    store::FreeChannel(store::ImageChannel);
    store::StoreDone();
  }

  // A 4 x 2 image of one colour (RGB) or one grey value.
  void Image(int photometric, int bits, uint8_t r, uint8_t g, uint8_t b) {
    store::ImageDescRecord& d = store::ImageDesc;
    d = store::ImageDescRecord{};
    d.Width = 4;
    d.Height = 2;
    d.Photometric = static_cast<uint16_t>(photometric);
    // Photometric uses the TIFF numbers: 2 is RGB with three samples per pixel, while grey (0 and
    // 1) and palette images (3) have one.
    d.SamplesPerPixel = photometric == 2 ? 3 : 1;
    d.BitsPerSample = static_cast<uint16_t>(bits);
    // Worked out from the descriptor, so width, samples and bits must be set first. An 8-bit RGB
    // row of 4 pixels takes 12 bytes.
    d.BytesPerRow = static_cast<int32_t>(process::PackedRowBytes(d, d.Width));
    // Every byte of the two rows starts as r; for RGB the second and third byte of each pixel are
    // then overwritten.
    std::vector<uint8_t> bytes(static_cast<size_t>(d.BytesPerRow) * 2, r);
    if (photometric == 2)
      for (size_t i = 0; i < bytes.size(); i += 3) bytes[i + 1] = g, bytes[i + 2] = b;
    // Each palette entry i is the grey i, so an index and its brightness are the same number.
    for (int i = 0; i < 256; ++i)
      store::Palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i),
                           static_cast<uint8_t>(i)};
    store::ImageStart = 0;
    ASSERT_TRUE(process::WriteImageBytes(0, bytes.data(), static_cast<uint32_t>(bytes.size())));
    store::ImageEnd = static_cast<int32_t>(bytes.size());
  }

  // Declared first and therefore destroyed last: the machine outlives the hook holders below.
  testing_support::GraphicsMachine gm_;
  testing_support::ScopedValue<store::ReadKeyProc> readKey_{store::ReadKeyHook};
  testing_support::ScopedValue<store::KeyPressedProc> keyPressed_{store::KeyPressedHook};
  testing_support::ScopedValue<store::ProgressProc> progress_{store::ProgressHook};
};

// The mask has bit 0 for red, bit 1 for green and bit 2 for blue. Several channels give a weighted
// mean: red and green of 200 and 100 fall in bin 133, not 150, and red and blue of 200 and 50 in
// bin 159, not 125. Green thus weighs most and blue least.
TEST_F(ChannelChoice, HotLettersGiveTheirMasksAndTheHistogramFollows) {
  struct Case {
    char key;
    int mask;
    int bin;  // of the colour (200, 100, 50)
  } cases[] = {{'r', 1, 200}, {'g', 2, 100}, {'e', 3, 133}, {'b', 4, 50},
               {'m', 5, 159}, {'c', 6, 92},  {'s', 7, 125}};
  for (const Case& c : cases) {
    Image(2, 8, 200, 100, 50);
    // Cleared in each round, so that the flag found set afterwards comes from this choice.
    process::CorrectionState.pending = false;
    Typed = {static_cast<uint8_t>(c.key)};
    ASSERT_TRUE(ui::ChooseChannel()) << c.key;
    EXPECT_EQ(process::CorrectionState.mask, c.mask) << c.key;
    EXPECT_TRUE(process::CorrectionState.channelChosen);
    EXPECT_TRUE(process::CorrectionState.pending);
    // All 4 x 2 = 8 pixels have the same colour and so share one bin.
    EXPECT_EQ(process::CorrectionState.histogram[static_cast<size_t>(c.bin)], 8u) << c.key;
    EXPECT_EQ(process::CorrectionState.histogramHeights[static_cast<size_t>(c.bin)], 127) << c.key;
    // The menu took the hot letter alone, without waiting for Enter.
    EXPECT_TRUE(Typed.empty());
  }
}

// A palette image opens the menu as well. The mask 4 set beforehand is the entry Enter confirms.
TEST_F(ChannelChoice, EnterTakesThePresetAndEscChangesNothing) {
  Image(3, 8, 9, 0, 0);
  process::CorrectionState.mask = 4;
  Typed = {13};
  ASSERT_TRUE(ui::ChooseChannel());
  EXPECT_EQ(process::CorrectionState.mask, 4);
  // The choice by Enter set these flags; they are cleared so that Esc can be seen to leave them
  // alone.
  process::CorrectionState.channelChosen = false;
  process::CorrectionState.pending = false;
  Typed = {27};
  EXPECT_FALSE(ui::ChooseChannel());
  EXPECT_EQ(process::CorrectionState.mask, 4);
  EXPECT_FALSE(process::CorrectionState.channelChosen);
  EXPECT_FALSE(process::CorrectionState.pending);
}

// No keys are queued, so opening the menu would fail the test in TypedRead.
TEST_F(ChannelChoice, GreyImagesChooseWithoutAMenu) {
  Image(1, 8, 77, 0, 0);
  ASSERT_TRUE(ui::ChooseChannel());  // no key is read
  EXPECT_TRUE(process::CorrectionState.channelChosen);
  EXPECT_EQ(process::CorrectionState.histogram[77], 8u);
  // One bit per sample: no histogram.
  process::CorrectionState.histogram = {};
  Image(0, 1, 0xFF, 0, 0);
  ASSERT_TRUE(ui::ChooseChannel());
  // The bytes are all 0xFF, so a histogram made of them would show up in bin 255.
  EXPECT_EQ(process::CorrectionState.histogram[255], 0u);
}

// One brightness step adds 4, which turns 100 into 104. The frame is taken before the window opens
// and must match after it closes.
TEST_F(ChannelChoice, ApplyingThroughTheWindowRewritesTheImageAndGivesTheScreenBack) {
  Image(1, 8, 100, 0, 0);
  const machine::Frame before = gm_.Snap();
  process::AdjustBrightness(+1);
  ASSERT_TRUE(ui::ApplyCorrectionWindow());
  EXPECT_EQ(gm_.Snap().pixels, before.pixels);
  uint8_t pixel = 0;
  // With 4 bytes per row, byte 5 lies in the second row, so the change has to reach beyond the
  // first.
  ASSERT_TRUE(process::ReadImageBytes(5, &pixel, 1));
  EXPECT_EQ(pixel, 104);
}

}  // namespace
