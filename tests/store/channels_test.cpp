/*
 * Exercises the exchange channels, four slots whose read, write and seek operations can be pointed
 * at the image store, and the compaction that moves a stored image to position 0. The channel
 * tests take a handle, point it at the store or at the error operations, and call through the
 * slot. The compaction tests write a filler and a patterned image, run CompactStore, and compare
 * the image bounds, the store size and the progress reports. Channels, hooks and bounds are
 * program-wide, so each test sets up the ones it depends on. The store is started, initialised,
 * used and then closed with StoreDone.
 */
#include "store/channels.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/cp437.h"
#include "machine/vga.h"
#include "store/compact_store.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/line_store.h"
#include "store/scoped_hooks.h"
#include "store/test_machine.h"
#include "store/text_screen.h"

namespace {

using testing_support::TestMachine;

TEST(ExchangeChannels, FourHandlesThenKeineWeiterenDateien) {
  TestMachine m;
  store::ResetChannels();
  store::LastErrorText.clear();
  int handles[4];
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(store::AllocChannel(handles[i]));
    EXPECT_EQ(handles[i], i);
  }
  int fifth = -1;
  EXPECT_FALSE(store::AllocChannel(fifth));
  EXPECT_EQ(store::LastErrorText, "Keine weiteren Dateien");

  // Handles outside 0 to 3 are ignored: the allocation that follows still finds no free slot.
  store::FreeChannel(7);
  store::FreeChannel(-1);
  EXPECT_FALSE(store::AllocChannel(fifth));
  // A freed slot is handed out again under its old number.
  store::FreeChannel(2);
  ASSERT_TRUE(store::AllocChannel(fifth));
  EXPECT_EQ(fifth, 2);
}

TEST(ExchangeChannels, TheImageChannelMovesBytesThroughTheStore) {
  TestMachine m;
  store::StoreStartup();
  store::StoreInit();
  store::ResetChannels();
  int h = -1;
  ASSERT_TRUE(store::AllocChannel(h));
  store::PointChannelAtStore(h);
  const store::ExchangeChannel& c = store::Channels[h];
  std::vector<uint8_t> row(12000);
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 3);
  uint32_t n = 0;
  c.ChannelWrite(row.data(), 12000, n);
  // The second write continues where the first ended, so position and size both reach 24000.
  c.ChannelWrite(row.data(), 12000, n);
  EXPECT_EQ(c.ChannelPos(), 24000);
  EXPECT_EQ(c.ChannelSize(), 24000);
  c.ChannelSeek(12000);
  std::vector<uint8_t> back(12000);
  c.ChannelRead(back.data(), 12000, n);
  EXPECT_EQ(n, 12000u);
  EXPECT_EQ(back, row);
  // Only a channel that reads and seeks the store says so.
  EXPECT_TRUE(store::ChannelReadsStore(h));
  // One operation is replaced at a time, and the channel is pointed back at the store in between.
  // Each false result is thus due to that single operation.
  store::Channels[h].ChannelSeek = [](int32_t) {};
  EXPECT_FALSE(store::ChannelReadsStore(h));
  store::PointChannelAtStore(h);
  store::Channels[h].ChannelRead = {[](void*, void*, uint32_t, uint32_t&) {}, nullptr};
  EXPECT_FALSE(store::ChannelReadsStore(h));
  store::PointChannelAtError(h);
  EXPECT_FALSE(store::ChannelReadsStore(h));
  // A handle outside the four slots answers false as well.
  EXPECT_FALSE(store::ChannelReadsStore(7));
  store::StoreDone();
}

TEST(ExchangeChannels, AnOperationOrHookUsedBeforeItWasSetEndsTheProgramWithCode1) {
  testing_support::ScopedStoreHooks hooks;
  TestMachine m;
  store::TextScreenStartup();
  store::ResetChannels();
  store::ResetHooks();
  // Run returns the exit code of the program end, so the test itself goes on after the call.
  EXPECT_EQ(m.Run([] { store::Channels[0].ChannelPos(); }), 1);
  std::vector<std::string> lines = m.Pc().Adapter().TextLines();
  // The message is 64 characters long; the rest of the screen line is left unchecked.
  EXPECT_EQ(lines[1].substr(0, 64),
            "Interner Datenaustauschfehler - bitte den Autor benachrichtigen!");
  EXPECT_EQ(m.Run([] { store::ProgressHook(0, 1); }), 1);
  EXPECT_EQ(m.Run([] { store::AskHook("?"); }), 1);
  EXPECT_EQ(m.Run([] { store::AbortHook(); }), 1);
}

// The key flag and the progress list are static so that the hook lambdas can reach them without a
// capture. They outlive each test's fixture object, which is why SetUp resets them.
class CompactStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store::StoreStartup();
    store::StoreInit();
    store::KeyboardStartup();
    store::KeyPressedHook = [] { return keyWaiting; };
    store::ProgressHook = [](int32_t done, int32_t) { progress.push_back(done); };
    keyWaiting = false;
    progress.clear();
  }
  void TearDown() override { store::StoreDone(); }

  // A hole of `hole` bytes, then the image of `length` bytes.
  void Layout(int32_t hole, int32_t length) {
    // The image byte at i is i + i / 251 modulo 256. The added term keeps blocks distinguishable:
    // plain i would repeat every 256 bytes, but here byte 32768 is 130 while byte 0 is 0, so a
    // misplaced block shows.
    std::vector<uint8_t> bytes(static_cast<size_t>(hole + length));
    for (int32_t i = 0; i < hole + length; ++i)
      bytes[i] = i < hole ? 0xFF : static_cast<uint8_t>(i - hole + (i - hole) / 251);
    uint32_t n = 0;
    store::StoreSeek(0);
    store::StoreWrite(bytes.data(), static_cast<uint32_t>(bytes.size()), n);
    // ImageEnd is exclusive: the image occupies hole up to hole + length - 1.
    store::ImageStart = hole;
    store::ImageEnd = hole + length;
  }

  bool ImageAtFront(int32_t length) {
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    uint32_t n = 0;
    store::StoreSeek(0);
    store::StoreRead(bytes.data(), static_cast<uint32_t>(length), n);
    for (int32_t i = 0; i < length; ++i) {
      if (bytes[i] != static_cast<uint8_t>(i + i / 251)) return false;
    }
    return n == static_cast<uint32_t>(length);
  }

  testing_support::ScopedStoreHooks hooks_;
  TestMachine m_;
  static inline bool keyWaiting = false;
  static inline std::vector<int32_t> progress;
};

// With the hole no smaller than the image, the target 0-89999 cannot overlap the source from
// 100000. Progress is reported before each 32768-byte block, and the last block holds 90000 -
// 65536 = 24464 bytes. The store then shrinks from 190000 to 90000.
TEST_F(CompactStoreTest, MovesTheImageToTheFrontWhenTheHoleIsAtLeastAsLarge) {
  Layout(100000, 90000);
  store::CompactStore();
  EXPECT_EQ(store::ImageStart, 0);
  EXPECT_EQ(store::ImageEnd, 90000);
  EXPECT_EQ(store::StoreSize(), 90000);
  EXPECT_TRUE(ImageAtFront(90000));
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 32768, 65536}));
}

TEST_F(CompactStoreTest, DoesNothingAtPositionZeroWithASmallHoleOrAWaitingKey) {
  struct Case {
    int32_t hole, length;
    bool key;
  };
  // One case per reason: no hole, a 30000-byte hole that a 40000-byte image would overlap, and a
  // waiting key. The total sizes rise from 50000 to 70000 to 150000, so no longer leftover can
  // distort the size check.
  for (Case c : {Case{0, 50000, false}, Case{30000, 40000, false}, Case{100000, 50000, true}}) {
    Layout(c.hole, c.length);
    keyWaiting = c.key;
    store::CompactStore();
    EXPECT_EQ(store::ImageStart, c.hole);
    EXPECT_EQ(store::ImageEnd, c.hole + c.length);
    EXPECT_EQ(store::StoreSize(), c.hole + c.length);
    EXPECT_TRUE(progress.empty());
  }
}

TEST_F(CompactStoreTest, AKeyDuringTheCopyLeavesTheImageWhereItWas) {
  Layout(200000, 100000);
  store::ProgressHook = [](int32_t done, int32_t) {
    progress.push_back(done);
    // The report of 0 leaves the keyboard quiet and the one of 32768 raises the key, so the copy
    // ends after two reports. The part already copied lies in the hole, well below the image at
    // 200000, so giving up loses nothing.
    keyWaiting = done > 0;
  };
  store::CompactStore();
  EXPECT_EQ(store::ImageStart, 200000);
  EXPECT_EQ(store::ImageEnd, 300000);
  EXPECT_EQ(store::StoreSize(), 300000);
  EXPECT_EQ(progress.size(), 2u);
}

}  // namespace
