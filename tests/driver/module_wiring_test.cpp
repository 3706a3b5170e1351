/*
 * Checks that the hooks set by WireDisplay follow the driver's options: NoVesa decides which
 * adapter is detected, and SlideShow whether leaving graphics keeps the mode or returns to text
 * mode 3.
 */
#include <gtest/gtest.h>

#include "display/display_fixture.h"
#include "display/graphics.h"
#include "driver/module_hooks.h"
#include "driver/module_wiring.h"
#include "driver/options.h"

namespace display {
namespace {

TEST(DriverLinkTest, DetectionFollowsNoVesaAndGraphicsFollowsTheSlideShow) {
  DisplayMachine m(kAti);
  driver::WireDisplay();
  driver::NoVesa = true;
  driver::DetectAdapterHook();
  EXPECT_EQ(CurrentAdapter.index, kAti);
  driver::NoVesa = false;
  driver::DetectAdapterHook();
  EXPECT_EQ(CurrentAdapter.index, kVgaStandard);  // no VESA BIOS on this board

  InstallModeSetWrapper();
  driver::SlideShow = true;
  CurrentMode = MakeMode(640, 480, 1, 4, 0x12, 80);
  ASSERT_TRUE(EnterGraphics(4));
  LeaveGraphics();
  EXPECT_EQ(m.BiosMode(), 0x12);  // kept for the next image
  driver::SlideShow = false;
  driver::LeaveSlideShowGraphicsHook();
  EXPECT_EQ(m.BiosMode(), 3);
  EXPECT_TRUE(m.pc.Exits().Empty());
  // Points the display layer back at its own flag, so that later tests do not follow the driver's.
  SlideShowFlag = &SlideShow;
}

}  // namespace
}  // namespace display
