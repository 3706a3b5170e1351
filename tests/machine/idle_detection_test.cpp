// When the machine takes the program as waiting for a key: a blocking
// read or a DOS idle call always; a run of empty status polls with nothing
// done between them only while the program has never announced an idle,
// so that a job which checks for an abort key between steps the machine
// cannot see is never mistaken for a wait.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "machine/keyboard.h"
#include "machine/machine.h"

namespace machine {
namespace {

MachineConfig TestConfig() {
  MachineConfig c;
  c.heapBytes = 1 << 20;
  return c;
}

struct CountingHost : HostLink {
  std::vector<IdleKind> idles;
  void Idle(IdleKind kind) override { idles.push_back(kind); }
  int Count(IdleKind kind) const {
    int n = 0;
    for (IdleKind k : idles) n += k == kind;
    return n;
  }
};

bool KeyWaiting(Machine& m) {
  Registers r;
  r.SetAH(0x01);
  m.Intr(0x16, r);
  return !r.Zero();
}

void Int28(Machine& m) {
  Registers r;
  m.Intr(0x28, r);
}

uint16_t Int2F(Machine& m, uint16_t ax) {
  Registers r;
  r.ax = ax;
  m.Intr(0x2F, r);
  return r.ax;
}

struct Case {
  std::string name;
  std::function<void(Machine&)> before;  // what the program did before its polls
  bool pollsIdle;                        // a long run of empty polls idles
};

TEST(IdleDetectionTest, EmptyPollsAreAWaitOnlyForAProgramThatNeverAnnouncedOne) {
  const std::vector<Case> cases = {
      {"nothing", [](Machine&) {}, true},
      {"int 28h", Int28, false},
      {"int 2Fh 1680h", [](Machine& m) { Int2F(m, 0x1680); }, false},
      // A blocking read says nothing about the program's other waits.
      {"int 16h 00h",
       [](Machine& m) {
         m.Keyboard().TypeKey(0x011B);
         Registers r;
         m.Intr(0x16, r);
       },
       true},
      {"int 2Fh 1600h", [](Machine& m) { Int2F(m, 0x1600); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(TestConfig());
    CountingHost host;
    m.SetHost(&host);
    c.before(m);
    const int idlesBefore = static_cast<int>(host.idles.size());
    for (int i = 0; i < 3 * Machine::kQuietKeyPolls; ++i) ASSERT_FALSE(KeyWaiting(m));
    EXPECT_EQ(host.Count(IdleKind::kKeyPoll) > 0, c.pollsIdle);
    if (!c.pollsIdle) {
      EXPECT_EQ(static_cast<int>(host.idles.size()), idlesBefore);
    }
  }
}

TEST(IdleDetectionTest, ReleasingTheTimeSliceIsADosIdleAndReportsItDone) {
  Machine m(TestConfig());
  CountingHost host;
  m.SetHost(&host);
  EXPECT_EQ(Int2F(m, 0x1680) & 0xFF, 0);
  EXPECT_EQ(host.idles, std::vector<IdleKind>{IdleKind::kDosIdle});
  // Functions nobody installed leave AL as it was and do not idle.
  EXPECT_EQ(Int2F(m, 0x1600), 0x1600);
  EXPECT_EQ(host.idles.size(), 1u);
}

TEST(IdleDetectionTest, AfterAnAnnouncementBlockingReadsStillWait) {
  Machine m(TestConfig());
  struct TypingHost : CountingHost {
    Machine* machine = nullptr;
    void Idle(IdleKind kind) override {
      CountingHost::Idle(kind);
      if (kind == IdleKind::kKeyWait) machine->Keyboard().TypeKey(0x1E61);
    }
  } host;
  host.machine = &m;
  m.SetHost(&host);
  Int28(m);
  Registers r;
  m.Intr(0x16, r);
  EXPECT_EQ(r.ax, 0x1E61);
  EXPECT_EQ(host.Count(IdleKind::kKeyWait), 1);
}

}  // namespace
}  // namespace machine
