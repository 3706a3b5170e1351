/*
 * Runs the viewer from start-up to exit. ViewerMain wires the modules, resets the options and runs
 * the unit start-ups; ViewerBody then reads the command line, shows the start screens and loops
 * over images taken from a list or the file selector. ImageName carries the state between the
 * steps: a leading "@" names a list, an empty name ends the loop, and after a view it holds the
 * image's directory. An unset hook is skipped silently, so wiring has to come first.
 */
#include "driver/program.h"

#include "driver/colour_commands.h"
#include "driver/image_commands.h"
#include "driver/load_and_view.h"
#include "driver/macros.h"
#include "driver/module_hooks.h"
#include "driver/module_wiring.h"
#include "driver/options.h"
#include "driver/slide_wait.h"
#include "driver/start_screens.h"
#include "driver/text_glyphs.h"
#include "driver/transform_commands.h"
#include "driver/view_loop.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/files.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/line_store.h"
#include "store/mouse_keys.h"
#include "store/service_startups.h"
#include "store/services.h"
#include "store/text_screen.h"
#include "store/text_windows.h"

namespace driver {

store::ShowTextProc TextModeShowText = store::BiosShowText;
store::ShowTextProc TextModeShowLine = store::BiosShowLine;

namespace {

constexpr const char* kSelectorMask =
    "*.TIF,*.PCX,*.BMP,*.DIB,*.RLE,*.GIF,*.PCD,*.JPG,*.JFF,*.TGA,*.EPS";

void Run(void (*step)()) {
  if (step) step();
}

bool EndsWith(const PString& s, char c) { return !s.empty() && s.back() == c; }

// The command line: parameters 1..n joined by single blanks.
PString CommandLine() {
  PString line;
  for (const std::string& argument : machine::Machine::Current().Dos().Arguments()) {
    if (!line.empty()) line += ' ';
    line += argument;
  }
  return line;
}

void NextFromList() {
  if (NextListEntryHook) NextListEntryHook(ImageName);
  WaitLeft = WaitSeconds;
  // Parsed from a copy, because ParseCommandLine clears its name argument before it reads the line
  // and would wipe its own input.
  PString entry = ImageName;
  ParseCommandLine(entry, ImageName);
  if (!ImageName.empty()) ImageName = store::ExpandPath(ImageName);
}

void SelectFromSelector() {
  ShowBanner();
  // A directory given without its backslash gets one, so "C:\BILDER" passes the next test and
  // opens the selector there; a file name fails that test and goes straight to the view.
  if (!EndsWith(ImageName, '\\') && !ImageName.empty() && store::IsDirectory(ImageName))
    ImageName += '\\';
  if (ImageName.empty() || EndsWith(ImageName, '\\') || EndsWith(ImageName, ':')) {
    ShowKeyLegend();
    ImageName = FileSelectorHook ? FileSelectorHook(ImageName + kSelectorMask) : PString();
    if (!ImageName.empty() && ImageName[0] == '@') {
      // The selector handed back a list. Its first entry is fetched here because NextFromList
      // takes over in the next round at the earliest; TempList makes the closing step delete the
      // list.
      if (OpenImageListHook) OpenImageListHook(ImageName.substr(1));
      TempList = true;
      if (NextListEntryHook) NextListEntryHook(ImageName);
    }
  }
}

void ViewNamedImage() {
  PString full = store::ExpandPath(ImageName);
  PString directory, name, extension;
  store::SplitPath(full, directory, name, extension);
  if (ImageInfoAndLoadHook) ImageInfoAndLoadHook(directory, name, extension);
  // Keeping the directory lets the selector reopen there in the next round, and a name that is not
  // empty keeps the outer loop running.
  ImageName = directory;
}

void SlideWaitOnce() {
  WaitLeft = WaitSeconds;
  SlideWait();
}

}  // namespace

void DriverTextProgress(int32_t done, int32_t total) {
  if (!QuietStart) store::TextProgress(done, total);
}

void ShowStartScreens() {
  if (!QuickStart) {
    Run(ShowLogoHook);
    store::ClrScr();
    ShowBanner();
    for (int i = 0; i < 4; ++i) store::WriteLn();
    ShowMemory();
  } else {
    store::ClrScr();
    ShowBanner();
    // On the other path ShowMemory starts the mouse, so a quick start has to do it itself.
    store::MouseStart();
  }
}

void UnitStartups() {
  store::ServiceStartups();
  store::StoreStartup();
  RedefineTextGlyphs();
  store::KeyboardStartup();
  Run(DisplayCursorStartupHook);
  Run(FileSelectorStartupHook);
  store::PaletteLast = 255;
  Run(ColourCorrectionStartupHook);
  Run(DisplayStateStartupHook);
  Run(DialogColoursStartupHook);
  Run(FormatsStartupHook);
  Run(PrinterStartupHook);
}

void InstallModules() {
  WireModules();
  InstallViewLoop();
  InstallTransformCommands();
  InstallImageCommands();
  InstallColourCommands();
  InstallMacros();
}

int ViewerMain() {
  // Must come before UnitStartups, which calls the display and printer start-ups through hooks set
  // here.
  InstallModules();
  ResetOptions();
  UnitStartups();
  return ViewerBody();
}

int ViewerBody() {
  machine::Machine& m = machine::Machine::Current();

  store::TextColor(7);
  store::TextBackground(0);
  Run(InstallChannelChoiceHook);
  TextModeShowText = store::ShowTextHook;
  TextModeShowLine = store::ShowLineHook;
  store::ProgressHook = DriverTextProgress;
  store::AbortHook = store::NeverAbort;
  store::AskHook = store::TextAsk;

  StartDir = store::CurrentDirectory();
  // Read before the adapter detection, which takes NoVesa from it, and before the start screens,
  // which depend on QuickStart and QuietStart.
  ParseCommandLine(CommandLine(), ImageName);
  Run(DetectAdapterHook);

  ShowStartScreens();
  store::GotoXY(1, 23);
  Run(LoadConfigurationHook);
  Run(InstallModeSetWrapperHook);

  if (!ImageName.empty() && ImageName[0] == '@' && OpenImageListHook)
    OpenImageListHook(ImageName.substr(1));
  if (SlideShow) WaitDeadline = store::TimeHundredths();

  // A quick start without a list makes one pass. Otherwise the rounds go on until ImageName is
  // empty, as after Esc in the selector.
  do {
    if (ListMode) {
      NextFromList();
    } else {
      SelectFromSelector();
    }
    if (!QuickStart) store::ClrScr();
    if (!ImageName.empty()) ViewNamedImage();
    if (ListMode) {
      if (ListAtEndHook && ListAtEndHook()) {
        // An empty name ends the loop; in a slide show the last image still gets its wait first.
        ImageName.clear();
        if (SlideShow) SlideWaitOnce();
      }
    } else if (SlideShow) {
      SlideWaitOnce();
    }
  } while (!ImageName.empty() && (!QuickStart || ListMode));

  // SlideWait clears ListMode when Esc closes the list early, so the list is not closed a second
  // time here.
  if (ListMode && CloseImageListHook) CloseImageListHook(TempList);
  if (SlideShow) Run(LeaveSlideShowGraphicsHook);

  store::ClrScr();
  // DOS keeps a current directory for each drive, and changing it does not switch drives, so the
  // drive is selected first; "C:" gives number 2.
  if (StartDir.size() >= 2 && StartDir[1] == ':')
    m.Dos().SelectDrive(static_cast<uint8_t>(StartDir[0] - 'A'));
  m.Dos().ChangeDir(StartDir);
  store::MouseStop();
  return 0;
}

}  // namespace driver
