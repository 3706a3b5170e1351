#include "display/driver_link.h"

#include "display/adapters.h"
#include "display/detect.h"
#include "display/graphics.h"
#include "display/mode_set.h"
#include "display/screen_state.h"
#include "driver/module_hooks.h"
#include "driver/options.h"

namespace display {
namespace {

void DetectWithOptions() { DetectAdapter(driver::NoVesa); }

// Start-up: text mode 3 and page 0 to return to, no graphics, adapter 0
// until detection runs.
void DisplayStateStartup() {
  Screen = ScreenState{};
  SelectAdapter(kVgaStandard);
}

// The slide show is over (the driver has cleared its flag): the graphics
// mode kept between its images goes.
void LeaveSlideShowGraphics() {
  if (Screen.graphicsOn) LeaveGraphicsForGood();
}

}  // namespace

void InstallDisplayInDriver() {
  SlideShowFlag = &driver::SlideShow;
  driver::DetectAdapterHook = DetectWithOptions;
  driver::DisplayStateStartupHook = DisplayStateStartup;
  driver::LeaveSlideShowGraphicsHook = LeaveSlideShowGraphics;
  driver::InstallModeSetWrapperHook = InstallModeSetWrapper;
}

}  // namespace display
