#include "store/mouse_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "store/keyboard.h"
#include "store/test_machine.h"

namespace {

using testing_support::TestMachine;

// A mouse driver on int 33h that answers from a script of (buttons, dx, dy)
// states, one per poll; the last state repeats.
struct ScriptedMouse {
  // Bit 0 of buttons is the left button and bit 1 the right, so 3 means both.
  struct State {
    int buttons, dx, dy;
  };
  std::deque<State> states;
  bool hidden = false;
  State current{0, 0, 0};

  void Install(machine::Machine& pc) {
    pc.Interrupts().Set(0x33, [this](machine::Registers& r) {
      switch (r.ax) {
        case 0x0000:
          r.ax = 0xFFFF;
          r.bx = 2;
          break;
        case 0x0002:
          hidden = true;
          break;
        case 0x0003:
          if (!states.empty()) {
            current = states.front();
            states.pop_front();
          } else {
            // With the script used up the buttons stay as they were, but no further motion is
            // reported.
            current.dx = current.dy = 0;
          }
          r.bx = static_cast<uint16_t>(current.buttons);
          break;
        case 0x000B:
          r.cx = static_cast<uint16_t>(current.dx);
          r.dx = static_cast<uint16_t>(current.dy);
          // Reading the motion counters clears them, as in a real driver, so a state's motion is
          // handed out once.
          current.dx = current.dy = 0;
          break;
      }
    });
  }
};

class MouseKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::Machine& pc = m_.Pc();
    mouse_.Install(pc);
    pc.Interrupts().Set(0x28, [](machine::Registers&) {});
    // The BIOS's own function 01h answer, so that the hook has a handler
    // to chain to and the test sees what the buffer holds.
    biosCalls_ = 0;
    // Set gives back the vector just installed, which is what MouseStop must put back.
    previous_ = pc.Interrupts().Set(0x16, [this](machine::Registers& r) {
      ++biosCalls_;
      // Function 01h reports an empty buffer through the zero flag.
      if (r.AH() == 0x01) r.SetZero(store::PeekKeyCode() == 0);
    });
    // Equal head and tail pointers mean an empty buffer.
    pc.Mem().Write16(0x41A, 0x1E);
    pc.Mem().Write16(0x41C, 0x1E);
    store::MouseKeysStartup();
    store::NoMouse = false;
    ASSERT_TRUE(store::MouseStart());
  }
  void TearDown() override { store::MouseStop(); }

  // Polls once through int 16h function 01h, as a key-pressed test does.
  void Poll() {
    machine::Registers r;
    r.ax = 0x0100;
    m_.Pc().Intr(0x16, r);
  }

  std::vector<uint16_t> Keys() {
    std::vector<uint16_t> keys;
    machine::Memory& mem = m_.Pc().Mem();
    uint16_t head = mem.Read16(0x41A), tail = mem.Read16(0x41C);
    while (head != tail) {
      keys.push_back(mem.Read16(0x400 + head));
      // The last word is at 3Ch; the step after it goes back to 1Eh.
      head = static_cast<uint16_t>(head + 2 > 0x3D ? 0x1E : head + 2);
    }
    return keys;
  }

  TestMachine m_;
  ScriptedMouse mouse_;
  machine::InterruptVector previous_;
  int biosCalls_ = 0;
};

constexpr uint16_t kRight = 0x4D00, kLeft = 0x4B00, kDown = 0x5000, kUp = 0x4800;

TEST_F(MouseKeysTest, HundredUnitsRightGiveTwoKeysAndTheRestIsForgotten) {
  // A column key costs 48 units: 100 give two and leave 4. Had those 4 been kept, the 44 below
  // would complete a third key.
  mouse_.states = {{0, 100, 0}};
  Poll();
  EXPECT_EQ(Keys(), (std::vector<uint16_t>{kRight, kRight}));
  EXPECT_EQ(biosCalls_, 1) << "the call goes on to the BIOS";
  // The remaining 4 units are gone: 44 more are not enough for a key.
  mouse_.states = {{0, 44, 0}};
  Poll();
  EXPECT_EQ(Keys().size(), 2u);
}

TEST_F(MouseKeysTest, MotionAddsUpToTheThresholdsInEachDirection) {
  // The sums are -50 for one Left, 20 + 12 = 32 for one Down at the row threshold, and -70 for two
  // Ups.
  mouse_.states = {{0, -30, 0}, {0, -20, 0}, {0, 0, 20}, {0, 0, 12}, {0, 0, -70}};
  for (int i = 0; i < 5; ++i) Poll();
  EXPECT_EQ(Keys(), (std::vector<uint16_t>{kLeft, kDown, kUp, kUp}));
}

TEST_F(MouseKeysTest, AColumnKeyClearsASmallRowSum) {
  // Kept, the first 20 would make 40 with the last 20 and pass the row threshold of 32.
  mouse_.states = {{0, 0, 20}, {0, 50, 0}, {0, 0, 20}};
  for (int i = 0; i < 3; ++i) Poll();
  EXPECT_EQ(Keys(), (std::vector<uint16_t>{kRight})) << "the first 20 vertical units were dropped";
}

TEST_F(MouseKeysTest, ButtonsGiveEnterAndEscOnRelease) {
  struct Case {
    std::deque<ScriptedMouse::State> states;
    std::vector<uint16_t> keys;
  };
  const Case cases[] = {
      {{{1, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {0x1C0D}},
      {{{2, 0, 0}, {2, 0, 0}, {0, 0, 0}}, {0x011B}},
      {{{1, 0, 0}, {3, 0, 0}, {0, 0, 0}}, {}},  // the right button joined
      {{{2, 0, 0}, {3, 0, 0}, {0, 0, 0}}, {}},
  };
  for (const Case& c : cases) {
    // Setting the tail to the head drops the keys of the case before.
    m_.Pc().Mem().Write16(0x41C, m_.Pc().Mem().Read16(0x41A));
    mouse_.states = c.states;
    // One call is enough for the whole script: with a button down the hook goes on asking the
    // driver until it is released.
    Poll();
    EXPECT_EQ(Keys(), c.keys);
  }
}

TEST_F(MouseKeysTest, BothButtonsTurnMotionIntoOnePageOrLineEndKey) {
  // 200 units would be four column keys, but with both buttons down they give a single End. The
  // smallest motions that count are again 48 across and 32 down or up.
  mouse_.states = {{3, 200, 0}, {3, -48, 0}, {3, 0, 100}, {3, 0, -32}};
  for (int i = 0; i < 4; ++i) Poll();
  EXPECT_EQ(Keys(), (std::vector<uint16_t>{0x4F00, 0x4700, 0x5100, 0x4900}));
}

TEST_F(MouseKeysTest, SuspendedEmulationMakesNoKeysAndStopRestoresTheVector) {
  store::MouseSuspend();
  mouse_.states = {{0, 500, 0}};
  Poll();
  EXPECT_TRUE(Keys().empty());
  EXPECT_EQ(biosCalls_, 1);
  store::MouseResume();
  store::MouseStop();
  EXPECT_EQ(m_.Pc().Interrupts().Get(0x16), previous_);
  EXPECT_TRUE(mouse_.hidden);
  EXPECT_FALSE(store::MouseActive());
}

TEST_F(MouseKeysTest, WaitingForAKeyPollsTheMouseUntilOneComes) {
  mouse_.states = {{0, 0, 0}, {0, 0, 0}, {0, 60, 0}};
  machine::Registers r;
  r.ax = 0x0000;
  // The BIOS's function 00h of this test only reports what it was asked.
  m_.Pc().Intr(0x16, r);
  EXPECT_EQ(Keys(), (std::vector<uint16_t>{kRight}));
}

}  // namespace
