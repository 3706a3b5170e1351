#include "driver/module_wiring.h"

#include <vector>

#include "config/configuration.h"
#include "config/mode_test.h"
#include "config/setup_dialog.h"
#include "display/adapters.h"
#include "display/detect.h"
#include "display/graphics.h"
#include "display/mode_set.h"
#include "display/screen_state.h"
#include "driver/load_and_view.h"
#include "driver/module_hooks.h"
#include "driver/options.h"
#include "driver/start_logo.h"
#include "driver/text_glyphs.h"
#include "driver/view_loop.h"
#include "formats/image_info.h"
#include "formats/load_dispatch.h"
#include "print/print_dialog.h"
#include "print/print_output.h"
#include "print/printers.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "ui/file_operations.h"
#include "ui/file_selector.h"
#include "ui/file_selector_viewer.h"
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

// The configured printer, port, paper, margins and job files go to the
// print settings.
void HandOverPrinterSetup() {
  const config::PrinterSetup& p = config::Printer;
  print::Settings.printer = p.printer;
  print::Settings.output = p.port;
  print::Settings.paper = p.paper;
  print::Settings.marginLeft = ui::Real48ToDouble(p.margins[config::kMarginLeft]);
  print::Settings.marginRight = ui::Real48ToDouble(p.margins[config::kMarginRight]);
  print::Settings.marginTop = ui::Real48ToDouble(p.margins[config::kMarginTop]);
  print::Settings.marginBottom = ui::Real48ToDouble(p.margins[config::kMarginBottom]);
  print::PrePrintName = p.prePrintFile;
  print::PostPrintName = p.postPrintFile;
}

std::vector<PString> PrinterNames() {
  return {print::kPrinterNames.begin(), print::kPrinterNames.end()};
}

// Start-up: the configuration file; a missing one, or one that is outdated,
// unreadable or made for other hardware, runs the set-up dialog. After a
// first start the file selector opens with its help box.
void LoadConfiguration() {
  if (config::ApplyConfiguration(config::ConfigFileName()) != config::ConfigOutcome::kApplied)
    config::RunSetupDialog();
  ui::ShowHelpOnFirstOpen = config::FirstStart;
  HandOverPrinterSetup();
}

void ConfigureFromSelector() {
  config::ConfigureDialog();
  HandOverPrinterSetup();
}

// "D" and the main menu's print item print the image being viewed.
void PrintCommand(ViewState&) {
  bool changed = false;
  print::PrintDialog(ViewedImageName, changed);
  if (changed) store::ImageModified = true;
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

void WirePrint() {
  ViewCommands[static_cast<size_t>(ViewCommand::kPrint)] = PrintCommand;
  PrinterStartupHook = print::PrinterStartup;
}

void WireDisplay() {
  display::SlideShowFlag = &SlideShow;
  DetectAdapterHook = DetectWithOptions;
  LoadConfigurationHook = LoadConfiguration;
  ui::SetupDialogHook = ConfigureFromSelector;
  config::PrinterNamesHook = PrinterNames;
  config::ReloadTextGlyphsHook = WriteRedefinedGlyphs;
  ui::DeleteFilesHook = ui::DeleteFiles;
  ui::CopyFilesHook = ui::CopyFiles;
  ui::MoveFilesHook = ui::MoveFiles;
  DisplayStateStartupHook = DisplayStateStartup;
  LeaveSlideShowGraphicsHook = LeaveSlideShowGraphics;
  InstallModeSetWrapperHook = display::InstallModeSetWrapper;
}

void WireModules() {
  WireFormats();
  WireDisplay();
  WirePrint();
}

}  // namespace driver
