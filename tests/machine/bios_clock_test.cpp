/*
 * Boots a machine and reads its virtual clock both through interrupt 1Ah and through the tick
 * count kept in memory at 46Ch. The tests set no time themselves: they start from the default
 * clock and move it on by idling or by advancing it.
 */
#include <gtest/gtest.h>

#include "machine/bios_clock.h"
#include "machine/machine.h"

namespace machine {
namespace {

MachineConfig TestConfig() {
  MachineConfig c;
  c.heapBytes = 1 << 20;
  return c;
}

Registers Int1A(Machine& m, uint8_t ah) {
  Registers r;
  r.SetAH(ah);
  m.Intr(0x1A, r);
  return r;
}

TEST(BiosClockTest, TicksSinceMidnightAndTheBcdTimeAndDate) {
  Machine m(TestConfig());  // the virtual clock starts at 10:00 on 15 June 1994
  Registers r = Int1A(m, 0x00);
  uint32_t ticks = static_cast<uint32_t>(r.cx) << 16 | r.dx;
  EXPECT_NEAR(ticks, 655433, 1);  // 36000 s at 18.2065 ticks per second
  EXPECT_EQ(m.Mem().Read32(0x46C), ticks);
  EXPECT_EQ(r.AL(), 0);
  r = Int1A(m, 0x02);
  EXPECT_EQ(r.CH(), 0x10);
  EXPECT_EQ(r.CL(), 0x00);
  EXPECT_FALSE(r.Carry());
  r = Int1A(m, 0x04);
  EXPECT_EQ(r.cx, 0x1994);
  EXPECT_EQ(r.dx, 0x0615);
}

TEST(BiosClockTest, TheCountAt006CMovesWhileTheProgramIdlesAndMidnightIsFlaggedOnce) {
  Machine m(TestConfig());
  struct Quiet : HostLink {
    void Idle(IdleKind) override {}
  } host;
  m.SetHost(&host);
  uint32_t before = m.Mem().Read32(0x46C);
  for (int i = 0; i < 100; ++i) m.Idle(IdleKind::kDosIdle);  // one second
  // One second is 18.2 ticks; a tick boundary may fall on either side of a reading, hence the
  // tolerance of 1.
  EXPECT_NEAR(m.Mem().Read32(0x46C) - before, 18, 1);
  m.Time().Advance(14ull * 3600 * 1000);  // past midnight
  Registers r = Int1A(m, 0x00);
  EXPECT_EQ(r.AL(), 1);
  EXPECT_LT(static_cast<uint32_t>(r.cx) << 16 | r.dx, 20u);
  // Reading the count through function 00h clears the midnight flag, so a second read reports 0.
  EXPECT_EQ(Int1A(m, 0x00).AL(), 0);
  EXPECT_EQ(Int1A(m, 0x04).dx, 0x0616);
}

}  // namespace
}  // namespace machine
