/*
 * Runs small programs, written as lambdas, on an emulated PC while HeadlessFrontEnd plays a key
 * script to them, and checks what they get to see. The programs reach the machine through BIOS and
 * mouse interrupts, ports and video memory. The script moves on when the program waits: in a
 * blocking read, an idle call or a long run of bare polls. RunScript ties the parts together and
 * returns the exit code, which is the program's own result, 3 when it waits with the script used
 * up, or 4 after a fault.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "host/headless.h"
#include "host/key_script.h"
#include "host/png.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/mouse.h"
#include "machine/vga.h"

namespace host {
namespace {

using machine::IdleKind;
using machine::Machine;
using machine::Registers;

// A script that does not parse fails the test without stopping it; the caller still gets whatever
// ParseKeyScript left in script.
KeyScript Parse(const char* text) {
  KeyScript script;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(text, script, error)) << error;
  return script;
}

machine::MachineConfig Config(bool mouse = false) {
  machine::MachineConfig c;
  c.heapBytes = 1 << 20;
  c.mousePresent = mouse;
  return c;
}

// AH picks the INT 16h function: 00h waits for a key and takes it, 01h peeks and leaves it in the
// buffer, 02h returns the shift flags in AL. The zero flag, passed out through empty, tells
// whether a key is there only after 01h. A key has its scan code in the high byte and its
// character in the low one.
uint16_t Int16(Machine& m, uint8_t ah, bool* empty = nullptr) {
  Registers r;
  r.SetAH(ah);
  m.Intr(0x16, r);
  if (empty) *empty = r.Zero();
  return r.ax;
}

Registers Int33(Machine& m, uint16_t ax) {
  Registers r;
  r.ax = ax;
  m.Intr(0x33, r);
  return r;
}

// INT 1Ah returns the count of clock ticks, about 18.2 per second, with the high word in CX and
// the low word in DX.
uint32_t Ticks(Machine& m) {
  Registers r;
  r.SetAH(0x00);
  m.Intr(0x1A, r);
  return static_cast<uint32_t>(r.cx) << 16 | r.dx;
}

// Waits as a program's key loop does: the DOS idle call until a key is there.
uint16_t WaitWithIdleCalls(Machine& m, int* idles = nullptr) {
  bool empty = true;
  for (;;) {
    Int16(m, 0x01, &empty);
    // The peek left the key in the buffer, so 00h takes it at once and causes no further wait.
    if (!empty) return Int16(m, 0x00);
    m.Idle(IdleKind::kDosIdle);
    if (idles) ++*idles;
  }
}

struct ScriptRun {
  int exitCode;
  std::string stderrText;
};

// The capture must start before Run, because the message about the script's end is written to
// stderr while the program is being ended.
ScriptRun RunScript(Machine& m, const char* script, const std::function<int()>& program) {
  HeadlessFrontEnd front(m, Parse(script));
  m.SetHost(&front);
  testing::internal::CaptureStderr();
  int code = m.Run(program);
  return ScriptRun{code, testing::internal::GetCapturedStderr()};
}

TEST(HeadlessTest, TypesOneKeyPerWaitAndEndsWithCode3AfterTheExitChainWhenUsedUp) {
  Machine m(Config());
  std::vector<uint16_t> keys;
  bool exitRoutineRan = false;
  ScriptRun run = RunScript(m, "a{Alt-X}{Enter}", [&] {
    m.Exits().Push([&] { exitRoutineRan = true; });
    // The loop has no end of its own: the fourth read finds no step left and the front end ends
    // the run. The results therefore live in variables outside the lambda.
    for (;;) keys.push_back(Int16(m, 0x00));
    return 0;
  });
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x1E61, 0x2D00, 0x1C0D}));
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_TRUE(exitRoutineRan);
  EXPECT_NE(run.stderrText.find("key script is used up"), std::string::npos);
}

TEST(HeadlessTest, PollingForAnAbortKeyDoesNotTypeTheNextKey) {
  Machine m(Config());
  int keysSeenWhileDrawing = 0;
  int idles = 0;
  uint16_t first = 0, second = 0;
  ScriptRun run = RunScript(m, "{Esc}x", [&] {
    // These 1000 polls must stay short of the run that counts as a wait, or Esc would be typed
    // here.
    for (int row = 0; row < 1000; ++row) {
      bool empty = true;
      Int16(m, 0x01, &empty);
      if (!empty) ++keysSeenWhileDrawing;
    }
    first = WaitWithIdleCalls(m, &idles);
    second = WaitWithIdleCalls(m, &idles);
    return 7;
  });
  EXPECT_EQ(run.exitCode, 7);
  EXPECT_EQ(keysSeenWhileDrawing, 0);
  EXPECT_EQ(first, 0x011B);
  EXPECT_EQ(second, 0x2D78);
  EXPECT_EQ(idles, 2);  // one key for each wait
}

TEST(HeadlessTest, AProgramThatWaitsByPollingAloneGetsItsKeysAndDoesNotHang) {
  Machine m(Config());
  std::vector<uint16_t> keys;
  ScriptRun run = RunScript(m, "ab", [&] {
    for (;;) {
      bool empty = true;
      int polls = 0;
      do {
        Int16(m, 0x01, &empty);
      } while (empty && ++polls <= 2 * Machine::kQuietKeyPolls);
      if (empty) return 99;  // the poll never counted as a wait
      keys.push_back(Int16(m, 0x00));
    }
  });
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x1E61, 0x3062}));
}

TEST(HeadlessTest, PollsWithWorkBetweenThemAreNoWait) {
  // A drawing that polls for an abort key between port writes or writes
  // into video memory gets no key, however long it draws.
  Machine m(Config());
  ScriptRun run = RunScript(m, "a", [&] {
    bool empty = true;
    // Odd rows write to a port and even rows to video memory, so work comes before each poll and
    // no quiet run builds up. Without it, 20 times the limit would be ample to bring the key.
    for (int row = 0; row < 20 * Machine::kQuietKeyPolls && empty; ++row) {
      if (row % 2) {
        m.Out(0x3C8, 0);
      } else {
        m.Mem().Write8(0xA0000, 1);
      }
      Int16(m, 0x01, &empty);
    }
    return empty ? 5 : 6;
  });
  EXPECT_EQ(run.exitCode, 5);
}

TEST(HeadlessTest, TheDosIdleCallWithKeysWaitingTypesNothing) {
  Machine m(Config());
  ScriptRun run = RunScript(m, "ab", [&] {
    m.Keyboard().TypeKey(0x011B);
    for (int i = 0; i < 10; ++i) m.Idle(IdleKind::kDosIdle);
    // The exit code is the number of waiting keys: 1 is the Esc put in by hand, and a script key
    // typed on top would raise it.
    return m.Keyboard().BufferedKeys();
  });
  EXPECT_EQ(run.exitCode, 1);
}

TEST(HeadlessTest, VirtualTimeMakesATenSecondWaitInstantAndRepeatable) {
  auto measure = [] {
    Machine m(Config());
    uint32_t elapsed = 0;
    uint16_t key = 0;
    RunScript(m, "{wait 10000}x", [&] {
      uint32_t start = Ticks(m);
      key = WaitWithIdleCalls(m);
      elapsed = Ticks(m) - start;
      return 0;
    });
    EXPECT_EQ(key, 0x2D78);
    return elapsed;
  };
  uint32_t first = measure();
  EXPECT_GE(first, 182u);  // ten seconds at 18.2 ticks per second
  EXPECT_LE(first, 184u);
  // A second run on a fresh machine must give exactly the same count, which a real clock could not
  // promise.
  EXPECT_EQ(measure(), first);
}

TEST(HeadlessTest, MouseStepsReachTheDriverOneAtATime) {
  Machine m(Config(true));
  struct Seen {
    int dx, dy;
    uint16_t buttons;
  };
  std::vector<Seen> seen;
  uint16_t key = 0;
  RunScript(m, "{mouse 48 -32}{press left}{release left}x", [&] {
    // The reset comes before the first idle call, because it clears the movement counters and
    // would lose the script's first step.
    Int33(m, 0x0000);
    bool empty = true;
    for (;;) {
      m.Idle(IdleKind::kDosIdle);
      // Function 000Bh returns the movement since its last call as signed 16-bit numbers: -32
      // arrives as 0xFFE0, hence the casts. Each idle call plays one step, so the four entries are
      // move, press, release and key.
      Registers motion = Int33(m, 0x000B);
      seen.push_back(
          {static_cast<int16_t>(motion.cx), static_cast<int16_t>(motion.dx), Int33(m, 0x0003).bx});
      Int16(m, 0x01, &empty);
      if (!empty) break;
    }
    key = Int16(m, 0x00);
    return 0;
  });
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].dx, 48);
  EXPECT_EQ(seen[0].dy, -32);
  EXPECT_EQ(seen[1].buttons, 1);
  EXPECT_EQ(seen[2].buttons, 0);
  EXPECT_EQ(key, 0x2D78);
}

TEST(HeadlessTest, AProgramSpinningOnAHeldButtonSeesItsRelease) {
  Machine m(Config(true));
  int spins = 0;
  ScriptRun run = RunScript(m, "{press left}{release left}", [&] {
    Int33(m, 0x0000);
    m.Idle(IdleKind::kDosIdle);
    // There is no idle call in this loop: the repeated button reads alone must bring the release.
    // Exit code 99 stands for a loop that would not end.
    while (Int33(m, 0x0003).bx & 1) {
      if (++spins > 1000) return 99;
    }
    // The release has been played by now, so this call finds the script used up and ends the run
    // with 3; the return below is not reached.
    m.Idle(IdleKind::kDosIdle);
    return 0;
  });
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_GT(spins, 0);  // it saw the button held
  EXPECT_LE(spins, ScriptPlayer::kSpinPolls);
}

TEST(HeadlessTest, ShiftStateHoldsForTheKeysBetween) {
  Machine m(Config());
  std::vector<std::pair<uint16_t, uint8_t>> seen;
  RunScript(m, "{shift down}{Left}{shift up}x", [&] {
    for (;;) {
      uint16_t key = Int16(m, 0x00);
      // The flags are read right after the key, before the next wait lets {shift up} take effect.
      // Bit 1 is the left Shift key, hence 0x02.
      seen.emplace_back(key, static_cast<uint8_t>(Int16(m, 0x02) & 0xFF));
    }
    return 0;
  });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(uint16_t{0x4B00}, uint8_t{0x02}));
  EXPECT_EQ(seen[1], std::make_pair(uint16_t{0x2D78}, uint8_t{0x00}));
}

std::string TempDir() {
  const char* t = std::getenv("TMPDIR");
  std::string base = std::string(t && *t ? t : "/tmp") + "/quoll-headless-XXXXXX";
  // mkdtemp replaces the six X in place, so base holds the real name once it succeeds. On failure
  // the result is an empty string.
  return mkdtemp(base.data()) ? base : std::string();
}

// Puts code page 437 text on the text screen at a row, white on blue.
void PutText(Machine& m, int row, std::string_view cp437) {
  for (size_t i = 0; i < cp437.size(); ++i) {
    // A row is 80 cells of two bytes, character then attribute: cell 1 of row 2 is at 0xB8000 +
    // 320 + 2 = 0xB8142.
    uint32_t at = 0xB8000 + static_cast<uint32_t>(row * 160 + 2 * i);
    m.Mem().Write8(at, static_cast<uint8_t>(cp437[i]));
    m.Mem().Write8(at + 1, 0x1F);
  }
}

TEST(HeadlessTest, SnapAndTextWriteTheScreenAsTheScriptReachesThem) {
  std::string dir = TempDir();
  std::string script =
      "{text " + dir + "/first.txt}{snap " + dir + "/first.png}x{text " + dir + "/second.txt}";
  Machine m(Config());
  machine::Frame expected;
  ScriptRun run = RunScript(m, script.c_str(), [&] {
    // The literal is split before the e because a hex escape takes in every hex digit that follows
    // it, and the e would become part of \xE1.
    PutText(m, 0,
            "Gr\x94\xE1"
            "e \xDB");  // "Größe █"
    PutText(m, 2, "A:\\");
    Int16(m, 0x00);  // the text and the snapshot come before the key
    // Rendered before the text changes, so that it shows the same screen as the snapshot made
    // during the wait above.
    m.Adapter().RenderFrame(expected);
    PutText(m, 0, "Neu");
    // During this wait the script writes second.txt and is then used up, which ends the program
    // with 3.
    Int16(m, 0x00);
    return 0;
  });
  EXPECT_EQ(run.exitCode, 3);
  auto lines = [](const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
  };
  std::vector<std::string> first = lines(dir + "/first.txt");
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(first[0], "Größe █");
  EXPECT_EQ(first[1], "");
  EXPECT_EQ(first[2], "A:\\");
  std::vector<std::string> second = lines(dir + "/second.txt");
  ASSERT_GE(second.size(), 1u);
  // Neu overwrites the first three cells only, so the rest of the old line stays.
  EXPECT_EQ(second[0], "Neuße █");
  machine::Frame png;
  ASSERT_TRUE(ReadPng(dir + "/first.png", png));
  EXPECT_EQ(png.width, expected.width);
  EXPECT_EQ(png.height, expected.height);
  EXPECT_TRUE(png.pixels == expected.pixels);
  // The G's cell holds the white glyph on the blue ground.
  std::set<uint32_t> cell;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) cell.insert(png.pixels[static_cast<size_t>(y) * png.width + x]);
  }
  EXPECT_EQ(cell, (std::set<uint32_t>{0x0000AA, 0xFFFFFF}));
}

TEST(HeadlessTest, ASnapshotThatCannotBeWrittenEndsTheProgramWithAFault) {
  Machine m(Config());
  ScriptRun run = RunScript(m, "{snap /nonexistent-dir/x.png}", [&] {
    Int16(m, 0x00);
    return 0;
  });
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_NE(run.stderrText.find("/nonexistent-dir/x.png"), std::string::npos);
}

}  // namespace
}  // namespace host
