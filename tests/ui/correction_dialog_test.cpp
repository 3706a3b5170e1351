// The colour correction dialog by keys: steps applied to the image with
// Enter, Esc dropping them, the channels chosen during the dialog applied
// together, the help window for a key the dialog does not know, the
// preview drawn through the tables, and a dialog that finds no memory.
#include "ui/correction_dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "correction_fixture.h"
#include "machine/cp437.h"
#include "machine/frame.h"
#include "process/colour_correction.h"
#include "store/services.h"

namespace {

using namespace correction_testing;
using process::CorrectionState;

// The image's pixels with each channel of the mask through the table its
// correction gives.
std::vector<uint8_t> Corrected(const std::vector<uint8_t>& pixels,
                               const process::ColourCorrection& c, uint8_t mask) {
  std::vector<uint8_t> out = pixels;
  for (int ch = 0; ch < 3; ++ch) {
    if (!(mask >> ch & 1)) continue;
    const process::ChannelTable t = process::BuildChannelTable(c.channel[ch]);
    for (size_t i = ch; i < out.size(); i += 3) out[i] = t[out[i]];
  }
  return out;
}

class CorrectionDialog : public CorrectionUiTest {};

TEST_F(CorrectionDialog, EnterAppliesTheStepsAndEscDropsThem) {
  const std::vector<uint8_t> pixels = LoadRgb(40, 30);
  ChosenBefore(7);
  const machine::Frame before = gm_.Snap();
  Keys({'+', '+', '*', kF6, '>', kEsc});
  store::ImageModified = false;
  EXPECT_FALSE(ui::CorrectionDialog("T:\\PHOTO.TIF"));
  EXPECT_FALSE(KeysLeft());
  EXPECT_EQ(ImagePixels(), pixels);
  EXPECT_FALSE(store::ImageModified);
  EXPECT_EQ(CorrectionState.current, process::ColourCorrection{});
  EXPECT_EQ(gm_.Snap().pixels, before.pixels);
  // The channel was taken over and the histogram made of this image.
  uint32_t counted = 0;
  for (uint32_t count : CorrectionState.histogram) counted += count;
  EXPECT_EQ(counted, 40u * 30u);

  ChosenBefore(7);
  Keys({'+', '+', '*', kF6, '>', kEnter});
  EXPECT_TRUE(ui::CorrectionDialog("T:\\PHOTO.TIF"));
  EXPECT_FALSE(KeysLeft());
  process::ColourCorrection expected;
  for (process::ChannelCorrection& c : expected.channel) c = {264, 8, 4, 255, 1.0f * 1.1f};
  EXPECT_EQ(ImagePixels(), Corrected(pixels, expected, 7));
  EXPECT_TRUE(store::ImageModified);
  EXPECT_EQ(CorrectionState.current, process::ColourCorrection{}) << "neutral once applied";
  EXPECT_EQ(gm_.Snap().pixels, before.pixels);
}

TEST_F(CorrectionDialog, TheChannelsChosenDuringTheDialogAreAppliedTogether) {
  const std::vector<uint8_t> pixels = LoadRgb(40, 30);
  ChosenBefore(1);
  // Red brighter; "F" and green in the channel menu, darker; Enter.
  Keys({'+', 'F', 'g', '-', kEnter});
  EXPECT_TRUE(ui::CorrectionDialog("T:\\PHOTO.TIF"));
  EXPECT_FALSE(KeysLeft());
  process::ColourCorrection expected;
  expected.channel[0].brightness = 4;
  expected.channel[1].brightness = -4;
  EXPECT_EQ(ImagePixels(), Corrected(pixels, expected, 3));
}

TEST_F(CorrectionDialog, UnknownKeysOpenTheHelpWindowAndTildeIsIgnored) {
  const std::vector<uint8_t> pixels = LoadRgb(40, 30);
  ChosenBefore(7);
  // Each unknown key opens the help, which the next key closes; "~" does
  // nothing, so Esc is the dialog's own.
  Keys({'x', 'q', kF1, ' ', '~', kEsc});
  EXPECT_FALSE(ui::CorrectionDialog("T:\\PHOTO.TIF"));
  EXPECT_FALSE(KeysLeft());
  EXPECT_EQ(ImagePixels(), pixels);
}

TEST_F(CorrectionDialog, WithoutMemoryForThePreviewItSaysSoAndChangesNothing) {
  const std::vector<uint8_t> pixels = LoadRgb(40, 30);
  ChosenBefore(7);
  // Take the heap down to less than the preview needs.
  std::vector<void*> blocks;
  for (uint32_t size = 1u << 24; size >= 256; size /= 2) {
    void* block = nullptr;
    while (store::TryGetMem(block, size)) blocks.push_back(block);
  }
  Keys({' '});  // the message's key
  EXPECT_FALSE(ui::CorrectionDialog("T:\\PHOTO.TIF"));
  EXPECT_EQ(store::LastErrorText, "Nicht genügend Speicher"_cp437.Str());
  for (void* block : blocks) store::FreeMem(block);
  EXPECT_FALSE(KeysLeft());
  EXPECT_EQ(ImagePixels(), pixels);
}

TEST_F(CorrectionDialog, RefusesRowsThatAreNotEightBitRgb) {
  const std::vector<uint8_t> pixels = LoadRgb(40, 30);
  store::ImageDesc.SamplesPerPixel = 4;  // the same bytes read as 30 x 30 RGBA
  store::ImageDesc.Width = 30;
  ChosenBefore(7);
  Keys({' '});
  EXPECT_FALSE(ui::CorrectionDialog("T:\\PHOTO.TIF"));
  EXPECT_EQ(store::LastErrorText, "Bilddatenformat nicht unterstützt"_cp437.Str());
  EXPECT_FALSE(KeysLeft());
  EXPECT_EQ(ImagePixels(), pixels);
}

// On a 24-bit screen the preview shows exactly the corrected pixels.
class CorrectionPreview : public CorrectionUiTest {
 protected:
  CorrectionPreview() : CorrectionUiTest(display::kVesaAdapter, 640, 480, 24) {}
};

std::vector<machine::Frame> Shots;
testing_support::GraphicsMachine* Shooter = nullptr;
uint8_t SnapThenRead() {
  if (!PendingScan) Shots.push_back(Shooter->Snap());
  return QueueRead();
}

// Where the first row of the image stands on the screen.
bool FindRow(const machine::Frame& f, const std::vector<uint8_t>& rgb, int width, int& x0,
             int& y0) {
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x + width <= f.width; ++x) {
      bool match = true;
      for (int i = 0; i < width && match; ++i) {
        const uint32_t p = f.pixels[static_cast<size_t>(y) * f.width + x + i];
        match = p == (uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2]);
      }
      if (match) {
        x0 = x, y0 = y;
        return true;
      }
    }
  return false;
}

TEST_F(CorrectionPreview, IsDrawnThroughTheTablesAfterEachStep) {
  // Small enough to be shown whole (f = 1).
  constexpr int kW = 40, kH = 30;
  const std::vector<uint8_t> pixels = LoadRgb(kW, kH);
  ChosenBefore(2);
  // The screen as the dialog reads each key: before any step, and after
  // "-" on the green channel.
  Shooter = &gm_;
  Shots.clear();
  testing_support::ScopedValue<store::ReadKeyProc> keys(store::ReadKeyHook, SnapThenRead);
  Keys({'-', kEsc});
  EXPECT_FALSE(ui::CorrectionDialog("T:\\PHOTO.TIF"));
  ASSERT_EQ(Shots.size(), 2u);
  const machine::Frame& open = Shots[0];
  const machine::Frame& stepped = Shots[1];

  int x0 = 0, y0 = 0;
  ASSERT_TRUE(FindRow(open, pixels, kW, x0, y0)) << "the preview shows the image";
  process::ColourCorrection darker;
  darker.channel[1].brightness = -4;
  const std::vector<uint8_t> expected = Corrected(pixels, darker, 2);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t* p = &expected[3 * (static_cast<size_t>(y) * kW + x)];
      ASSERT_EQ(stepped.pixels[static_cast<size_t>(y0 + y) * stepped.width + x0 + x],
                uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2])
          << x << "," << y;
    }
}

}  // namespace
