#include "store/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "store/test_machine.h"

namespace {

using testing_support::TestMachine;

// The BIOS keyboard buffer as the machine's memory holds it.
class KeyBufferTest : public ::testing::Test {
 protected:
  machine::Memory& Mem() { return m_.Pc().Mem(); }
  uint16_t Head() { return Mem().Read16(0x41A); }
  uint16_t Tail() { return Mem().Read16(0x41C); }
  void SetPointers(uint16_t head, uint16_t tail) {
    Mem().Write16(0x41A, head);
    Mem().Write16(0x41C, tail);
  }
  uint16_t Word(uint16_t offset) { return Mem().Read16(0x400 + offset); }

  TestMachine m_;
};

TEST_F(KeyBufferTest, StuffedKeysWrapAtTheEndAndAFullBufferDropsTheKey) {
  SetPointers(0x3A, 0x3A);
  store::StuffKey(0x1C0D);
  store::StuffKey(0x011B);
  EXPECT_EQ(Word(0x3A), 0x1C0D);
  EXPECT_EQ(Word(0x3C), 0x011B);
  EXPECT_EQ(Tail(), 0x1E) << "the tail wraps from the last word back to 001Eh";
  EXPECT_EQ(store::PeekKeyCode(), 0x1C0D);
  EXPECT_TRUE(m_.Pc().InterruptsEnabled());

  // 15 keys fill the 16-word buffer; the 16th is dropped.
  SetPointers(0x1E, 0x1E);
  for (uint16_t k = 1; k <= 16; ++k) store::StuffKey(static_cast<uint16_t>(0x1E00 + k));
  EXPECT_EQ(Tail(), 0x3C);
  EXPECT_EQ(Word(0x3A), 0x1E0F);
  EXPECT_EQ(Head(), 0x1E);
}

TEST_F(KeyBufferTest, PeekSeesTheOldestKeyOrZero) {
  SetPointers(0x30, 0x30);
  EXPECT_EQ(store::PeekKeyCode(), 0);
  store::StuffKey(0x4D00);
  store::StuffKey(0x3920);
  EXPECT_EQ(store::PeekKeyCode(), 0x4D00);
  EXPECT_EQ(Head(), 0x30) << "peeking takes nothing out";
}

TEST_F(KeyBufferTest, TrimLeavesOnlyTheOldestKeyAcrossTheWrap) {
  SetPointers(0x3A, 0x3A);
  for (uint16_t k = 0; k < 5; ++k) store::StuffKey(static_cast<uint16_t>(0x4800 + k));
  ASSERT_EQ(Tail(), 0x24);
  store::TrimKeyBuffer();
  EXPECT_EQ(Head(), 0x3A);
  EXPECT_EQ(Tail(), 0x3C);
  EXPECT_EQ(store::PeekKeyCode(), 0x4800);

  store::TrimKeyBuffer();
  EXPECT_EQ(Tail(), 0x3C) << "one key stays";
  SetPointers(0x20, 0x20);
  store::TrimKeyBuffer();
  EXPECT_EQ(Tail(), 0x20) << "an empty buffer stays empty";
}

// 0040:0096h bit 4 decides: an enhanced keyboard is read with int 16h 10h
// and 11h, which hand on Ctrl-Up and Ctrl-Down and mark the grey cursor
// block with E0h; without it 00h and 01h drop the enhanced-only keys.
TEST_F(KeyBufferTest, TheEnhancedKeyboardBitChoosesWhichKeysArrive) {
  struct Case {
    uint8_t status3;
    std::vector<uint16_t> typed;
    std::vector<uint8_t> read;
  } cases[] = {
      {0x10, {0x8D00, 0x48E0, 0x9100, 0x1C0D}, {0, 141, 0, 72, 0, 145, 13}},
      {0x00, {0x8D00, 0x48E0, 0x9100, 0x2D78}, {0, 72, 'x'}},
  };
  testing_support::KeyFeeder noMoreKeys(m_.Pc());  // waiting for a dropped key faults
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status3);
    Mem().Write8(0x496, c.status3);
    SetPointers(0x1E, 0x1E);
    store::FlushKeys();
    store::StuffKey(0x8D00);
    EXPECT_EQ(store::BiosKeyPressed(), c.status3 != 0) << "Ctrl-Up alone is waiting";
    SetPointers(0x1E, 0x1E);
    for (uint16_t key : c.typed) store::StuffKey(key);
    std::vector<uint8_t> read;
    try {
      for (size_t i = 0; i < c.read.size(); ++i) read.push_back(store::BiosReadKey());
    } catch (const machine::MachineFault&) {
      ADD_FAILURE() << "a key was dropped";
    }
    EXPECT_EQ(read, c.read);
    EXPECT_FALSE(store::BiosKeyPressed());
  }
}

}  // namespace
