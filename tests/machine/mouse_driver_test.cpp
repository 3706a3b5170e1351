/*
 * Drives the mouse driver from both sides: host input goes in through m.Mouse(), and the program's
 * questions go through int 33h with the function number in AX. Position, ranges, counters and the
 * show count live in the driver between calls, so the steps of a test build on each other, and the
 * tests with a mouse reset it first.
 */
#include <gtest/gtest.h>

#include "machine/machine.h"
#include "machine/mouse.h"

namespace machine {
namespace {

MachineConfig WithMouse(bool present) {
  MachineConfig c;
  c.heapBytes = 1 << 20;
  c.mousePresent = present;
  return c;
}

// Registers not given go in as zero. Passing a known value shows whether the driver left that
// register alone.
Registers Call(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  m.Intr(0x33, r);
  return r;
}

TEST(MouseDriverTest, WithoutAMouseResetAnswersZeroAndNothingChanges) {
  Machine m(WithMouse(false));
  Registers r = Call(m, 0x0000, 0x1234);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bx, 0x1234);
  r = Call(m, 0x0003, 7, 8, 9);
  EXPECT_EQ(r.bx, 7);
  EXPECT_EQ(r.cx, 8);
}

TEST(MouseDriverTest, ResetReportsTwoButtonsAndCentresThePointer) {
  Machine m(WithMouse(true));
  // Both functions reset, and the second pass must give the same answers as the first.
  for (uint16_t function : {0x0000, 0x0021}) {
    Registers r = Call(m, function);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 2);
    r = Call(m, 0x0003);
    EXPECT_EQ(r.bx, 0);
    EXPECT_EQ(r.cx, 320);
    EXPECT_EQ(r.dx, 100);  // text mode: 25 rows of 8
    EXPECT_FALSE(m.Mouse().PointerShown());
  }
  Registers r = Call(m, 0x0024);
  EXPECT_EQ(r.bx >> 8, 6);
}

TEST(MouseDriverTest, ShowAndHideCount) {
  Machine m(WithMouse(true));
  // A reset leaves the show count at one hide. The extra hide makes two, so it takes two shows
  // before the pointer appears.
  Call(m, 0x0000);
  Call(m, 0x0002);  // hidden twice now
  Call(m, 0x0001);
  EXPECT_FALSE(m.Mouse().PointerShown());
  Call(m, 0x0001);
  EXPECT_TRUE(m.Mouse().PointerShown());
  // This show comes when the pointer is already visible and must not be counted, or the single
  // hide after it would leave the pointer on screen.
  Call(m, 0x0001);  // never more than shown
  Call(m, 0x0002);
  EXPECT_FALSE(m.Mouse().PointerShown());
}

TEST(MouseDriverTest, MotionCountersAreMickeysSinceTheLastReadAndMoveThePointerByTheRatio) {
  Machine m(WithMouse(true));
  Call(m, 0x0000);
  // The two moves add up: 10 - 3 = 7 across and -16 + 4 = -12 down. Reading the counters clears
  // them.
  m.Mouse().Move(10, -16);
  m.Mouse().Move(-3, 4);
  Registers r = Call(m, 0x000B);
  EXPECT_EQ(static_cast<int16_t>(r.cx), 7);
  EXPECT_EQ(static_cast<int16_t>(r.dx), -12);
  r = Call(m, 0x000B);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 0);
  // 8 mickeys per 8 pixels across, 16 down: 7 pixels right, 6 up.
  r = Call(m, 0x0003);
  EXPECT_EQ(r.cx, 327);
  EXPECT_EQ(r.dx, 94);
  // Twice the mickeys per pixel: half the motion; a pixel's fraction is kept.
  Call(m, 0x000F, 0, 16, 32);
  // At 16 mickeys per 8 pixels, 3 mickeys are 1.5 pixels and 1 more is 0.5, together 2: 327
  // becomes 329. Dropping the fraction at each move would give 328.
  m.Mouse().Move(3, 0);
  m.Mouse().Move(1, 0);
  EXPECT_EQ(Call(m, 0x0003).cx, 329);
  // The pointer stays inside the range; the counters still count.
  m.Mouse().Move(-30000, 30000);
  r = Call(m, 0x0003);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 199);
  // 3 + 1 - 30000 = -29996: the counters take the full motion although the pointer stopped at the
  // edge.
  EXPECT_EQ(static_cast<int16_t>(Call(m, 0x000B).cx), -29996);
}

TEST(MouseDriverTest, AbsoluteMoveGoesThereInsideTheRangeAndCountsItsMickeys) {
  Machine m(WithMouse(true));
  Call(m, 0x0000);  // at 320, 100
  m.Mouse().MoveTo(100, 40);
  Registers r = Call(m, 0x0003);
  EXPECT_EQ(r.cx, 100);
  EXPECT_EQ(r.dx, 40);
  r = Call(m, 0x000B);  // 8 mickeys per 8 pixels across, 16 down
  // Across, 100 - 320 = -220 pixels at one mickey each. Down, 40 - 100 = -60 pixels at two mickeys
  // each give -120.
  EXPECT_EQ(static_cast<int16_t>(r.cx), -220);
  EXPECT_EQ(static_cast<int16_t>(r.dx), -120);
  Call(m, 0x0008, 0, 10, 50);
  m.Mouse().MoveTo(-5, 300);
  r = Call(m, 0x0003);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 50);
  // The pointer went from 100 to the edge at 0, so -100 is counted and not the -105 asked for.
  // Relative moves differ: they count what lies beyond the edge too.
  EXPECT_EQ(static_cast<int16_t>(Call(m, 0x000B).cx), -100);
}

TEST(MouseDriverTest, RangesAndPositionAreKeptInside) {
  Machine m(WithMouse(true));
  Call(m, 0x0000);
  Call(m, 0x0007, 0, 600, 100);  // given the wrong way round
  Call(m, 0x0008, 0, 10, 50);
  Registers r = Call(m, 0x0003);
  EXPECT_EQ(r.cx, 320);
  // Setting the range pulls the pointer in at once, from 100 to 50, with no move needed.
  EXPECT_EQ(r.dx, 50);
  Call(m, 0x0004, 0, 5, 5);
  r = Call(m, 0x0003);
  // The asked position 5, 5 lies below both ranges and lands on their lower ends, 100 and 10.
  EXPECT_EQ(r.cx, 100);
  EXPECT_EQ(r.dx, 10);
}

TEST(MouseDriverTest, PressAndReleaseDataCountSinceTheLastCall) {
  Machine m(WithMouse(true));
  Call(m, 0x0000);
  m.Mouse().SetButton(MouseDriver::kLeft, true);
  m.Mouse().SetButton(MouseDriver::kLeft, true);  // no second press without a release
  EXPECT_EQ(Call(m, 0x0003).bx, 1);
  // Moving between press and release makes the two stored positions differ: 320 for the press, 328
  // for the release.
  m.Mouse().Move(8, 0);
  m.Mouse().SetButton(MouseDriver::kLeft, false);
  m.Mouse().SetButton(MouseDriver::kRight, true);
  EXPECT_EQ(Call(m, 0x0003).bx, 2);
  // BX picks the button on entry and returns its press count, while AX gives the buttons held now:
  // 2, as the right one is still down.
  Registers r = Call(m, 0x0005, MouseDriver::kLeft);
  EXPECT_EQ(r.ax, 2);  // buttons now
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 320);
  // Reading cleared the left button's press count. Its release count and the right button's
  // presses are kept apart and still read 1 below.
  EXPECT_EQ(Call(m, 0x0005, MouseDriver::kLeft).bx, 0);
  r = Call(m, 0x0006, MouseDriver::kLeft);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 328);
  EXPECT_EQ(Call(m, 0x0005, MouseDriver::kRight).bx, 1);
}

}  // namespace
}  // namespace machine
