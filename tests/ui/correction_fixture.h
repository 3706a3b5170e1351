// A machine in a graphics mode (the 320 x 200 x 256 VGA mode unless told)
// showing a 24-bit image held in the line store, with keys handed to the
// dialogs one at a time: the ground for the colour correction dialog and
// its file dialogs.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "display/graphics_fixture.h"
#include "key_queue.h"
#include "process/colour_correction.h"
#include "process/image_rows.h"
#include "scoped_value.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/line_store.h"
#include "ui/menu.h"

namespace correction_testing {

using ui_testing::Pending;
using ui_testing::PendingScan;
using ui_testing::QueuePressed;
using ui_testing::QueueRead;

// Scan code in the high byte, character in the low byte: 0x1C0D is scan code 0x1C with character
// 13.
inline constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B;
// The character byte is zero, which marks keys that are known by their scan code alone.
inline constexpr uint16_t kF1 = 0x3B00, kF5 = 0x3F00, kF6 = 0x4000, kF7 = 0x4100, kF8 = 0x4200,
                          kF9 = 0x4300, kF10 = 0x4400;
// Bare control characters without a scan code: L is the 12th letter and S the 19th.
inline constexpr uint16_t kCtrlL = 12, kCtrlS = 19;

class CorrectionUiTest : public ::testing::Test {
 protected:
  explicit CorrectionUiTest(int adapter = display::kVgaStandard, int width = 320, int height = 200,
                            int depth = 8)
      : gm_(adapter) {
    // EXPECT rather than ASSERT, since the ASSERT macros return from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(gm_.Enter(width, height, depth, 24));
    store::StoreStartup();
    store::StoreInit();
    EXPECT_TRUE(store::AllocChannel(store::ImageChannel));
    store::PointChannelAtStore(store::ImageChannel);
    // Draws nothing, so progress display cannot disturb the screens the tests compare.
    store::ProgressHook = [](int32_t, int32_t) {};
    store::AbortHook = store::NeverAbort;
    store::AskHook = ui::AskUntilAnswered;
    // The key queue is global; keys left by a failed test would otherwise be read by the next one.
    ui_testing::ClearQueue();
    store::ReadKeyHook = QueueRead;
    store::KeyPressedHook = QueuePressed;
    // The state is global too. Assigning a fresh record drops the mask, flags and histogram of the
    // previous test before the correction is reset.
    process::CorrectionState = process::CorrectionStateRecord{};
    process::ResetCorrection();
  }
  // The channel is given back while the store is still open. The hook holders are destroyed after
  // this body, and the machine after them.
  ~CorrectionUiTest() override {
    store::FreeChannel(store::ImageChannel);
    store::StoreDone();
  }

  // A width x height RGB image of distinct colours as the current image.
  std::vector<uint8_t> LoadRgb(int32_t width, int32_t height) {
    store::ImageDescRecord& d = store::ImageDesc;
    d = store::ImageDescRecord{};
    d.Width = width;
    d.Height = height;
    d.BitsPerSample = 8;
    d.SamplesPerPixel = 3;
    d.Photometric = 2;
    d.BytesPerRow = 3 * width;
    d.MaxSampleValue = 255;
    std::vector<uint8_t> pixels(static_cast<size_t>(3 * width) * height);
    // Neighbouring bytes differ by 37, and i / 97 keeps the pattern from repeating every 256
    // bytes: byte 0 is 0, but byte 256 is 9472 + 2, which leaves 2. A shifted or swapped row
    // therefore shows in a comparison.
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<uint8_t>((i * 37 + i / 97) & 0xFF);
    store::ImageStart = 0;
    EXPECT_TRUE(process::WriteImageBytes(0, pixels.data(), static_cast<uint32_t>(pixels.size())));
    store::ImageEnd = static_cast<int32_t>(pixels.size());
    // Leaves the store positioned behind the image, as ImagePixels does after reading.
    process::SeekImageEnd();
    return pixels;
  }

  // The length comes from the store's own bounds, not from the size loaded, so an image that grew
  // or shrank also fails the comparison.
  std::vector<uint8_t> ImagePixels() {
    std::vector<uint8_t> pixels(static_cast<size_t>(store::ImageEnd - store::ImageStart));
    EXPECT_TRUE(process::ReadImageBytes(store::ImageStart, pixels.data(),
                                        static_cast<uint32_t>(pixels.size())));
    process::SeekImageEnd();
    return pixels;
  }

  // The channel chosen before: the dialog takes it over without asking.
  void ChosenBefore(uint8_t mask) {
    // Bit 0 is red, bit 1 green and bit 2 blue; 7 takes all three.
    process::CorrectionState.mask = mask;
    process::CorrectionState.channelChosen = true;
  }

  // Codes are added at the end, so successive calls to Keys and Type are read in the order they
  // were made.
  void Keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t c : codes) Pending.push_back(c);
  }
  // Characters go in without a scan code, and "\r" serves as Enter. The cast keeps a negative char
  // from being widened to a code with a high byte of 0xFF.
  void Type(const std::string& text) {
    for (char c : text) Pending.push_back(static_cast<uint8_t>(c));
  }
  // Tests expect false after a dialog, which shows that it read every key meant for it.
  bool KeysLeft() const { return QueuePressed(); }

  // A file in the machine's drive T:.
  std::string HostPath(const std::string& name) {
    return gm_.Pc().Config().drives.at('T') + "/" + name;
  }
  // Replaces an existing file. The stream is a temporary, closed at the end of the statement, so a
  // dialog opened next finds the whole file.
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(HostPath(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // The order matters: the machine is constructed first and destroyed last, with the hook holders
  // living inside its lifetime.
  testing_support::GraphicsMachine gm_;
  testing_support::ScopedValue<store::AskProc> ask_{store::AskHook};
  testing_support::ScopedValue<store::ProgressProc> progress_{store::ProgressHook};
  testing_support::ScopedValue<store::AbortProc> abort_{store::AbortHook};
  testing_support::ScopedValue<store::ReadKeyProc> readKey_{store::ReadKeyHook};
  testing_support::ScopedValue<store::KeyPressedProc> keyPressed_{store::KeyPressedHook};
};

}  // namespace correction_testing
