/*
 * Runs the driver's path from a command line to a viewed image on a test machine, with recording
 * functions in the hooks where the loader, the view loop, the list and the selector belong.
 * LoadAndViewTest covers one image: the store is filled, the view loop runs, and everything is
 * released again, also when the program ends halfway. OuterLoopTest covers the loop around it,
 * which turns the arguments into a file name or a selector mask. The hooks are plain functions, so
 * they report through the global seen, which has to be reset before each run.
 */
#include "driver/load_and_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "driver/module_hooks.h"
#include "driver/options.h"
#include "driver/program.h"
#include "driver/slide_wait.h"
#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/vga.h"
#include "scoped_value.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/line_store.h"
#include "store/services.h"
#include "store/test_machine.h"

namespace {

using testing_support::KeyFeeder;
using testing_support::TestMachine;
using testing_support::TestMachineOptions;

// What the hooks of the other modules saw.
struct Seen {
  std::vector<std::string> loads, infos, masks;
  int views = 0, listCloses = 0;
  // The value -1 means that the view loop never ran, since 0 is a real size for an empty store.
  int32_t sizeInView = -1, reserveInView = -1;
  bool paletteInView = false;
  bool loadResult = true;
  std::string selectorResult;
};
Seen seen;

// Stands in for the image loader and keeps its contract: on failure it leaves a text in
// LastErrorText and returns false. On success it writes 3 rows of 12000 bytes to the image
// channel, and ImageStart and ImageEnd, taken before and after the writes, enclose the 36000
// bytes.
bool LoadThreeRows(const store::PString& name) {
  seen.loads.push_back(name);
  if (!seen.loadResult) {
    store::LastErrorText = "Datei nicht gefunden";
    return false;
  }
  const store::ExchangeChannel& c = store::Channels[store::ImageChannel];
  std::vector<uint8_t> row(12000, 0x5A);
  uint32_t n = 0;
  store::ImageStart = c.ChannelPos();
  for (int i = 0; i < 3; ++i) c.ChannelWrite(row.data(), 12000, n);
  store::ImageEnd = c.ChannelPos();
  return true;
}

// Store size, reserve and palette have to be noted during the view, because LoadAndView releases
// the image before it returns.
void RecordView() {
  ++seen.views;
  seen.sizeInView = store::StoreSize();
  seen.reserveInView = store::StoreReserve;
  seen.paletteInView = driver::WorkingPalette != nullptr;
}

class LoadAndViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seen = Seen{};
    driver::ResetOptions();
    driver::UnitStartups();
    // The hooks are set after UnitStartups, so that the start-up cannot replace the recording
    // functions.
    driver::LoadImageHook = LoadThreeRows;
    driver::ViewLoopHook = RecordView;
    driver::CloseImageListHook = [](bool) { ++seen.listCloses; };
    driver::StartDir = "T:\\";
  }
  std::string Screen() {
    std::string all;
    for (const std::string& line : m_.Pc().Adapter().TextLines()) all += line + "\n";
    return all;
  }

  // The machine is declared first and so destroyed last. The scoped values are built before SetUp
  // changes the hooks, so they hold the earlier ones and put them back at the end.
  TestMachine m_;
  testing_support::ScopedValue<decltype(driver::LoadImageHook)> load_{driver::LoadImageHook};
  testing_support::ScopedValue<decltype(driver::ViewLoopHook)> view_{driver::ViewLoopHook};
  testing_support::ScopedValue<decltype(driver::CloseImageListHook)> close_{
      driver::CloseImageListHook};
};

TEST_F(LoadAndViewTest, TheImageLivesInTheStoreForTheViewLoopAndIsReleasedAfterIt) {
  machine::Heap& heap = m_.Pc().ProgramHeap();
  // Free heap and the top of the exit chain are noted before the call; equal values afterwards
  // show that no block and no exit routine stays behind.
  uint64_t freeBefore = heap.TotalFree();
  machine::ExitChain::Id topBefore = m_.Pc().Exits().Top();
  driver::LoadAndView("T:\\BILD.TIF");
  EXPECT_EQ(seen.loads, std::vector<std::string>{"T:\\BILD.TIF"});
  EXPECT_EQ(seen.views, 1);
  EXPECT_EQ(seen.sizeInView, 36000);
  EXPECT_EQ(seen.reserveInView, 262144);
  EXPECT_TRUE(seen.paletteInView);
  EXPECT_EQ(store::ImageDesc.Software, "QUOLL Pro 5.49");
  EXPECT_EQ(store::StoreSize(), 0);
  EXPECT_EQ(heap.TotalFree(), freeBefore);
  EXPECT_EQ(m_.Pc().Exits().Top(), topBefore);
  int h = -1;
  ASSERT_TRUE(store::AllocChannel(h));
  EXPECT_EQ(h, 0) << "the image channel was given back";
}

TEST_F(LoadAndViewTest, AFailedLoadShowsTheErrorAndWaitsForAKey) {
  KeyFeeder keys(m_.Pc());
  // A key word holds the scan code in its high byte and the character in its low byte: 39h and 20h
  // are the space bar.
  keys.Type({0x3920});
  seen.loadResult = false;
  driver::LoadAndView("T:\\NICHTDA.TIF");
  EXPECT_EQ(seen.views, 0);
  EXPECT_EQ(keys.Left(), 0u) << "the key was read";
  EXPECT_EQ(Screen().find_first_not_of(" \n"), std::string::npos)
      << "the screen is cleared after the key";
}

TEST_F(LoadAndViewTest, WaitingKeysBeforeTheLoadAreDroppedButEscSkipsTheImage) {
  // The letter a and then Esc wait in the buffer: both are gone afterwards, and the image is still
  // viewed.
  store::StuffKey(0x1E61);
  store::StuffKey(0x011B);
  driver::LoadAndView("T:\\BILD.TIF");
  EXPECT_EQ(seen.views, 1);
  EXPECT_EQ(store::PeekKeyCode(), 0);

  // Now Esc waits alone while a list runs. The view count stays at 1, and the list is closed as
  // well, so that its next image does not follow.
  store::StuffKey(0x011B);
  driver::ListMode = true;
  driver::LoadAndView("T:\\BILD.TIF");
  EXPECT_EQ(seen.views, 1) << "Esc skipped the view";
  EXPECT_EQ(seen.listCloses, 1);
  EXPECT_FALSE(driver::ListMode);
}

TEST_F(LoadAndViewTest, AnEndInsideTheViewLoopGivesTheTwoLineMessageAndLeavesNoSwapFile) {
  // Room for the working palette and the swap page buffer only: the image
  // goes to the swap file.
  machine::Heap& heap = m_.Pc().ProgramHeap();
  // Capacity less free space is what is in use already. Of the room added, 262144 bytes equal the
  // reserve seen in the first test; the remaining 16384 + 768 = 17152 bytes cannot hold the
  // image's 36000.
  heap.SetCapacity(heap.Capacity() - heap.TotalFree() + 262144 + 16384 + 768);
  driver::ViewLoopHook = [] {
    EXPECT_TRUE(store::StoreContents().swapOpen);
    // Leaves the start directory, so that the empty current directory expected at the end proves
    // the way back to the root in StartDir.
    ASSERT_EQ(machine::Machine::Current().Dos().ChangeDir("T:\\PROG"), 0);
    // The program ends inside the hook, so LoadAndView does not get to its normal release;
    // message, swap file and directory depend on the exit routines.
    machine::Machine::Current().Terminate(1);
  };
  EXPECT_EQ(m_.Run([] { driver::LoadAndView("T:\\BILD.TIF"); }), 1);
  std::string screen = Screen();
  EXPECT_NE(screen.find("Unvorhergesehener Fehler (Anwenderabbruch / zu wenig Speicher?)"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Gegebenenfalls dem Autor beschreiben."), std::string::npos);
  EXPECT_EQ(m_.Dir().Files(), std::vector<std::string>{"prog"}) << "the swap file is deleted";
  EXPECT_EQ(m_.Pc().Dos().CurrentDir(0).value, "");
}

TEST_F(LoadAndViewTest, SlideWaitEndsAtTheDeadlineOrWithAKey) {
  driver::WaitLeft = 5;
  // Times are in hundredths of a second, so 500 is the five seconds of WaitLeft. Each way out of
  // the wait returns 27, the code of Esc, whether the deadline or a key ended it.
  driver::WaitDeadline = store::TimeHundredths() + 500;
  int32_t before = store::TimeHundredths();
  EXPECT_EQ(driver::SlideWait(), 27);
  EXPECT_GE(store::TimeHundredths() - before, 500);

  KeyFeeder keys(m_.Pc());
  keys.Type({0x011B});
  // With a list running, Esc ends the list too and not just the wait for this image.
  driver::ListMode = true;
  driver::WaitDeadline = store::TimeHundredths() + 500;
  EXPECT_EQ(driver::SlideWait(), 27);
  EXPECT_EQ(keys.Left(), 0u);
  EXPECT_FALSE(driver::ListMode);
  EXPECT_EQ(seen.listCloses, 1);

  // Waiting for any key: an extended key is read with both its bytes.
  driver::WaitLeft = -1;
  keys.Type({0x4800});
  EXPECT_EQ(driver::SlideWait(), 27);
  EXPECT_EQ(keys.Left(), 0u);
  EXPECT_FALSE(store::KeyPressedHook());
}

// The outer loop with the selector and the load pass of other modules
// standing in.
store::PString SelectorStandIn(const store::PString& mask) {
  seen.masks.push_back(mask);
  store::PString result = seen.selectorResult;
  // The result is handed out once. The next call returns an empty name, which ends the outer loop;
  // without this the same image would be chosen forever.
  seen.selectorResult.clear();
  return result;
}

void InstallStandIns() {
  driver::ImageInfoAndLoadHook = [](const store::PString& d, const store::PString& n,
                                    const store::PString& e) {
    // The bars show where the name was split: T:\BILD.TIF arrives as T:\, BILD and .TIF.
    seen.infos.push_back(d + "|" + n + "|" + e);
  };
  driver::FileSelectorHook = SelectorStandIn;
}

class OuterLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { seen = Seen{}; }
  testing_support::ScopedValue<decltype(driver::ImageInfoAndLoadHook)> info_{
      driver::ImageInfoAndLoadHook};
  testing_support::ScopedValue<decltype(driver::FileSelectorHook)> selector_{
      driver::FileSelectorHook};
  // Builds a fresh machine for each call, so one test can run the program twice. The image file
  // needs no real content, because the hook that would load it only records its name.
  int Run(std::vector<std::string> arguments) {
    TestMachine m(TestMachineOptions{.arguments = std::move(arguments)});
    std::ofstream(m.Dir().Path() / "bild.tif") << "x";
    std::filesystem::create_directories(m.Dir().Path() / "fotos");
    // The stand-ins take the places the real modules got at start-up.
    return m.Run([] {
      driver::ResetOptions();
      driver::UnitStartups();
      InstallStandIns();
      driver::ViewerBody();
    });
  }
};

constexpr const char* kMask = "*.TIF,*.PCX,*.BMP,*.DIB,*.RLE,*.GIF,*.PCD,*.JPG,*.JFF,*.TGA,*.EPS";

TEST_F(OuterLoopTest, AQuickStartWithOneImageEndsAfterIt) {
  EXPECT_EQ(Run({"/q", "bild.tif"}), 0);
  EXPECT_EQ(seen.infos, std::vector<std::string>{"T:\\|BILD|.TIF"});
  EXPECT_TRUE(seen.masks.empty());
}

TEST_F(OuterLoopTest, WithoutQuickStartTheSelectorOpensInTheImagesDirectory) {
  EXPECT_EQ(Run({"T:\\FOTOS\\..\\BILD.TIF"}), 0);
  EXPECT_EQ(seen.infos, std::vector<std::string>{"T:\\|BILD|.TIF"});
  EXPECT_EQ(seen.masks, std::vector<std::string>{std::string("T:\\") + kMask});
}

TEST_F(OuterLoopTest, ADirectoryNameIsCompletedAndNoNameOpensTheSelectorHere) {
  EXPECT_EQ(Run({"T:\\FOTOS"}), 0);
  EXPECT_EQ(seen.masks, std::vector<std::string>{std::string("T:\\FOTOS\\") + kMask});
  // SetUp runs once per test, so the records of the first run have to be dropped by hand.
  seen = Seen{};
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(seen.masks, std::vector<std::string>{kMask});
  EXPECT_TRUE(seen.infos.empty());
}

TEST_F(OuterLoopTest, TheSelectorsChoiceIsViewedAndTheSelectorComesBack) {
  seen.selectorResult = "T:\\BILD.TIF";
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(seen.infos, std::vector<std::string>{"T:\\|BILD|.TIF"});
  // The first call returns BILD.TIF, which is viewed; the second returns an empty name and the
  // program ends with code 0.
  EXPECT_EQ(seen.masks.size(), 2u);
}

}  // namespace
