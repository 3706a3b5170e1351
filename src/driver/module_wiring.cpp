#include "driver/module_wiring.h"

#include "display/adapters.h"
#include "display/detect.h"
#include "display/graphics.h"
#include "display/screen_state.h"
#include "driver/load_and_view.h"
#include "driver/module_hooks.h"
#include "driver/options.h"
#include "driver/start_logo.h"
#include "driver/view_loop.h"
#include "formats/image_info.h"
#include "formats/load_dispatch.h"
#include "store/channels.h"
#include "ui/save_dialog.h"

namespace driver {
namespace {

// The start-up options as the load screens use them.
void HandOverLoadFlags() {
  formats::LoadFlags.quickStart = QuickStart;
  formats::LoadFlags.quietStart = QuietStart;
  formats::LoadFlags.listMode = ListMode;
}

void InfoAndLoad(const PString& directory, const PString& name, const PString& extension) {
  HandOverLoadFlags();
  formats::ShowImageInfo(directory + name + extension);
}

bool LoadIntoImageChannel(const PString& fileName) {
  HandOverLoadFlags();
  return formats::LoadImage(fileName, store::ImageChannel);
}

// "S", the main menu's "Speichern..." and the question before leaving a
// changed image all save the image being viewed.
void SaveCommand(ViewState&) {
  bool changed = false;
  ui::SaveImageDialog(ViewedImageName, changed);
}

void DetectWithOptions() { display::DetectAdapter(NoVesa); }

// Start-up: text mode 3 and page 0 to return to, no graphics, adapter 0
// until detection runs.
void DisplayStateStartup() {
  display::Screen = display::ScreenState{};
  display::SelectAdapter(display::kVgaStandard);
}

// The slide show is over (its flag is cleared): the graphics mode kept
// between its images goes.
void LeaveSlideShowGraphics() {
  if (display::Screen.graphicsOn) display::LeaveGraphicsForGood();
}

}  // namespace

void WireFormats() {
  ImageInfoAndLoadHook = InfoAndLoad;
  LoadImageHook = LoadIntoImageChannel;
  formats::LoadAndViewHook = LoadAndView;
  ShowLogoHook = ShowLogo;
  ViewCommands[static_cast<size_t>(ViewCommand::kSave)] = SaveCommand;
}

void WireDisplay() {
  display::SlideShowFlag = &SlideShow;
  DetectAdapterHook = DetectWithOptions;
  DisplayStateStartupHook = DisplayStateStartup;
  LeaveSlideShowGraphicsHook = LeaveSlideShowGraphics;
}

void WireModules() {
  WireFormats();
  WireDisplay();
}

}  // namespace driver
