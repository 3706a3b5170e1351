// Leaving a changed image with Esc: answering the question with its preset
// "yes" runs the save dialog, which writes the image (libtiff reads it
// back); a save that fails reports it and keeps the image changed.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "display/graphics_fixture.h"
#include "driver/load_and_view.h"
#include "driver/module_wiring.h"
#include "driver/view_loop.h"
#include "formats/save_choices.h"
#include "formats/tiff_reader.h"
#include "formats/tiff_test_support.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/line_store.h"
#include "store/scoped_hooks.h"
#include "ui/menu.h"

namespace {

constexpr uint16_t kEnter = 0x1C0D;

// Keys handed over one at a time; a read with none left fails and gives Esc.
std::deque<uint16_t> Pending;
bool QueuePressed() { return !Pending.empty(); }
uint8_t QueueRead() {
  if (Pending.empty()) {
    ADD_FAILURE() << "a key was read with none left";
    return 27;
  }
  const uint16_t code = Pending.front();
  Pending.pop_front();
  return static_cast<uint8_t>(code & 0xFF);
}

TEST(SaveOnLeaving, YesToTheEscQuestionSavesThroughTheDialog) {
  testing_support::ScopedStoreHooks hooks;
  testing_support::ScopedValue<driver::ViewCommandProc> save(
      driver::ViewCommands[static_cast<size_t>(driver::ViewCommand::kSave)]);
  testing_support::GraphicsMachine gm(display::kVgaStandard);
  ASSERT_TRUE(gm.Enter(320, 200, 8, 8));
  const std::string dir = gm.Pc().Config().drives.at('T');
  constexpr int kW = 23, kH = 9;
  std::vector<uint8_t> pixels(kW * kH);
  for (int i = 0; i < kW * kH; ++i) pixels[i] = static_cast<uint8_t>(i * 11);
  tiff_testing::TiffBuilder b;
  b.Image(kW, kH, 8, 1, 1, pixels);
  const std::vector<uint8_t> bytes = b.Build();
  std::ofstream(dir + "/SRC.TIF", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));

  // The hooks the view loop sets while an image is shown.
  store::ProgressHook = [](int32_t, int32_t) {};
  store::AbortHook = store::NeverAbort;
  store::AskHook = ui::AskUntilAnswered;
  store::StoreStartup();
  store::StoreInit();
  ASSERT_TRUE(store::AllocChannel(store::ImageChannel));
  store::PointChannelAtStore(store::ImageChannel);
  ASSERT_TRUE(formats::ReadTiffHeader("T:\\SRC.TIF") &&
              formats::ReadTiffImage("T:\\SRC.TIF", store::ImageChannel))
      << store::LastErrorText;
  store::ReadKeyHook = QueueRead;
  store::KeyPressedHook = QueuePressed;

  driver::WireFormats();
  formats::SaveChoices = formats::SaveChoicesRecord{};
  driver::ViewedImageName = "T:\\SRC.TIF";
  store::ImageModified = true;
  // Yes (preset), TIFF, the directory kept, a new name, uncompressed, Motorola.
  for (uint16_t k : {kEnter, kEnter, kEnter}) Pending.push_back(k);
  for (char c : std::string("NEW.TIF")) Pending.push_back(static_cast<uint8_t>(c));
  for (char c : std::string("\rUM")) Pending.push_back(static_cast<uint8_t>(c));
  driver::ViewState state;
  driver::DispatchKey(state, 27, false);
  EXPECT_TRUE(Pending.empty());
  EXPECT_TRUE(state.Leave);
  EXPECT_FALSE(store::ImageModified);
  EXPECT_EQ(driver::ViewedImageName, "T:\\NEW.TIF");

  // A folder that does not exist is refused in a box, which takes a key,
  // and the folder is asked again; Esc there ends the save: the image stays
  // changed and the view stays.
  store::ImageModified = true;
  for (char c : std::string("\r\rT:\\NOPE\rX.TIF\r \x1b"))
    Pending.push_back(static_cast<uint8_t>(c));
  driver::ViewState stays;
  driver::DispatchKey(stays, 27, false);
  EXPECT_TRUE(Pending.empty());
  EXPECT_FALSE(stays.Leave);
  EXPECT_TRUE(store::ImageModified);
  EXPECT_EQ(driver::ViewedImageName, "T:\\NEW.TIF");

  store::FreeChannel(store::ImageChannel);
  store::StoreDone();

  // The drive gives new files lower-case host names.
  TIFF* tif = TIFFOpen((dir + "/new.tif").c_str(), "r");
  ASSERT_NE(tif, nullptr);
  EXPECT_TRUE(TIFFIsBigEndian(tif));
  std::vector<uint8_t> row(kW);
  for (int y = 0; y < kH; ++y) {
    ASSERT_EQ(TIFFReadScanline(tif, row.data(), y), 1);
    EXPECT_TRUE(std::equal(row.begin(), row.end(), pixels.begin() + y * kW)) << "row " << y;
  }
  TIFFClose(tif);
}

}  // namespace
