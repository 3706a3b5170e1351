/*
 * Shows one image in graphics mode and turns keys into actions until the state's Leave flag is
 * set. ViewImage turns the image upright, enters a mode, then repeats draw, get a key, dispatch.
 * The dispatchers look the key up in one of two tables and pass unbound keys to the main menu.
 * Actions talk to the loop through ViewState, mainly its Redraw flag, and reach other modules
 * through the ViewCommands table. Screen mode and store hooks change together: graphics versions
 * while the picture is up, text versions afterwards.
 */
#include "driver/view_loop.h"

#include <algorithm>
#include <cstring>

#include "display/adapters.h"
#include "display/graphics.h"
#include "display/render_image.h"
#include "display/screen_state.h"
#include "driver/correction_commands.h"
#include "driver/help_screens.h"
#include "driver/load_and_view.h"
#include "driver/macros.h"
#include "driver/main_menu.h"
#include "driver/module_hooks.h"
#include "driver/options.h"
#include "driver/program.h"
#include "machine/cp437.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/compact_store.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/scan_codes.h"
#include "store/services.h"
#include "store/text_screen.h"
#include "store/text_windows.h"
#include "ui/dialog.h"
#include "ui/graphics_hooks.h"
#include "ui/help_text.h"
#include "ui/menu.h"
#include "ui/store_dialogs.h"

namespace driver {

// Value-initialised to null, so Run can tell a command that no module has installed from one that
// can be called.
std::array<ViewCommandProc, static_cast<size_t>(ViewCommand::kCount)> ViewCommands{};
bool (*CorrectionChangedHook)() = nullptr;
void (*OrientImageHook)() = nullptr;

namespace {

// Runs a command of another module; false when it is not built in.
bool Run(ViewCommand command, ViewState& state) {
  ViewCommandProc proc = ViewCommands[static_cast<size_t>(command)];
  if (!proc) return false;
  proc(state);
  return true;
}

uint16_t ImageDepth() {
  // Bits per pixel over all samples: 3 samples of 8 bits give 24. A 2-bit image is reported as 4
  // bits, and mode choice and the true-colour test both work with that figure.
  const int bits = store::ImageDesc.SamplesPerPixel * store::ImageDesc.BitsPerSample;
  return static_cast<uint16_t>(bits == 2 ? 4 : bits);
}

// Copies just the entries the image can use, at most 256: a MaxSampleValue of 15 copies 16 colours
// and leaves the rest of the working palette as it was. Does nothing while no working palette is
// allocated.
void CopyToWorkingPalette() {
  if (!WorkingPalette) return;
  const int count = std::min<int>(store::ImageDesc.MaxSampleValue + 1, 256);
  for (int i = 0; i < count; ++i) {
    WorkingPalette[3 * i] = store::Palette[i].r;
    WorkingPalette[3 * i + 1] = store::Palette[i].g;
    WorkingPalette[3 * i + 2] = store::Palette[i].b;
  }
}

void CopyWorkingPaletteToImage() {
  if (!WorkingPalette) return;
  // Unlike the copy in the other direction, this one takes over all 256 entries whatever the
  // sample range.
  for (int i = 0; i < 256; ++i)
    store::Palette[i] = {WorkingPalette[3 * i], WorkingPalette[3 * i + 1],
                         WorkingPalette[3 * i + 2]};
}

void InitialZoom(ViewState& state) {
  // A slide show starts with the whole image unless scaling is turned off; otherwise the view
  // starts at zoom factor 1. The origin is set after the zoom call, so it overrides any position
  // that call chose.
  state.view = display::ImageView{};
  if (SlideShow && !NoScale) {
    display::WholeImageView(state.view);
  } else {
    display::ZoomInView(state.view, 1);
  }
  state.view.SourceLeft = 0;
  state.view.SourceTop = 0;
}

// Redirects the store's questions, progress and text output to routines that draw in graphics
// mode. It must be paired with InstallTextHooks once graphics mode is left, or later output would
// still go to the graphics routines.
void InstallGraphicsHooks() {
  store::AskHook = ui::AskUntilAnswered;
  store::ProgressHook = ui::GraphProgress;
  store::ShowTextHook = ui::GraphShowText;
  store::ShowLineHook = ui::GraphShowLine;
}

void InstallTextHooks() {
  store::AskHook = store::TextAsk;
  store::ProgressHook = DriverTextProgress;
  // The text mode routines are optional; without them output falls back to the BIOS versions.
  store::ShowTextHook = TextModeShowText ? TextModeShowText : store::BiosShowText;
  store::ShowLineHook = TextModeShowLine ? TextModeShowLine : store::BiosShowLine;
}

bool ModeFor(uint16_t bits, display::VideoMode& mode) {
  // The sizes are capped before narrowing because a plain cast would wrap: a width of 70000 would
  // become 4464 and select a mode for a small picture.
  mode = display::ChooseVideoMode(static_cast<uint16_t>(std::min(store::ImageDesc.Width, 65535)),
                                  static_cast<uint16_t>(std::min(store::ImageDesc.Height, 65535)),
                                  bits);
  return mode.modeNumber != 0 || mode.width != 0;
}

bool SetMode(const display::VideoMode& mode, uint16_t bits) {
  // CurrentMode is overwritten even when EnterGraphics then fails, so a caller that wants to go
  // back must save the old mode first, as ReenterImageMode does.
  display::CurrentMode = mode;
  if (!display::EnterGraphics(bits)) return false;
  InstallGraphicsHooks();
  return true;
}

// The view recomputed for its zoom state and clamped; the pan steps.
void PrepareView(ViewState& state) {
  display::ImageView& v = state.view;
  // Both factors at zero stand for the whole image. With ZoomIn at 1 the factor is taken from
  // ZoomOut, otherwise from ZoomIn. Recomputing from the stored factors before each draw keeps the
  // rectangle in step with the present image and mode.
  if (v.ZoomIn == 0 && v.ZoomOut == 0) {
    display::WholeImageView(v);
  } else if (v.ZoomIn == 1) {
    display::ZoomOutView(v, v.ZoomOut);
  } else {
    display::ZoomInView(v, v.ZoomIn);
  }
  display::FitDestination(v);
  // A quarter of the visible part, with the horizontal step rounded down to a multiple of 8: 500
  // visible columns give 125, then 120.
  state.PanStepX = static_cast<int16_t>(v.SourceWidth / 4 / 8 * 8);
  state.PanStepY = static_cast<int16_t>(v.SourceHeight / 4);
}

void ToggleBackground() {
  display::RgbColour& b = display::BackgroundColour;
  // Pure black turns white; any other colour turns black.
  const uint8_t v = b.r == 0 && b.g == 0 && b.b == 0 ? 255 : 0;
  b = {v, v, v};
}

void RepaintSurround(const ViewState& state) {
  const display::ImageView& v = state.view;
  // The right and bottom edges are inclusive: a picture at 100 that is 200 wide ends at 299.
  display::ClearSurround(v.DestX, v.DestY, v.DestX + v.DestWidth - 1, v.DestY + v.DestHeight - 1);
}

// Moves the shown rectangle; a move that changes nothing redraws only an
// unfinished picture.
void Pan(ViewState& state, int32_t left, int32_t top) {
  display::ImageView& v = state.view;
  // The largest origin that still fills the view, or 0 when the image is smaller than the view.
  // Callers may therefore pass positions outside the image: with 1000 columns and 640 visible, a
  // request for 480 ends at 360.
  const int32_t maxLeft = std::max<int32_t>(0, store::ImageDesc.Width - v.SourceWidth);
  const int32_t maxTop = std::max<int32_t>(0, store::ImageDesc.Height - v.SourceHeight);
  left = std::clamp<int32_t>(left, 0, maxLeft);
  top = std::clamp<int32_t>(top, 0, maxTop);
  if (left == v.SourceLeft && top == v.SourceTop) {
    // The dispatcher for extended keys has already set Redraw, so a pan that goes nowhere has to
    // lower it again, and a real move can leave it alone.
    state.Redraw = display::DrawAborted;
    return;
  }
  v.SourceLeft = left;
  v.SourceTop = top;
}

void Zoomed(ViewState& state, bool changed) {
  if (!changed)
    state.Redraw = display::DrawAborted;
  else
    state.Redraw = true;
}

void AfterCommandReenter(ViewState& state, ViewCommand command) {
  // With no such command installed nothing has changed, so the mode and the zoom are left as they
  // are.
  if (Run(command, state)) ReenterImageMode(state);
}

void ColourStep(ViewState& state, ViewCommand step) {
  Run(TrueColourImage() ? ViewCommand::kColourCorrectionDialog : step, state);
}

// What a key of the loop does; the tables below bind the keys to them.
using KeyAction = void (*)(ViewState& state);

// The key is a scan code in the extended table and an upper-cased character in the normal one, so
// a binding means nothing without knowing its table.
struct KeyBinding {
  uint8_t key;
  KeyAction action;
};

// Making the command a template argument yields a plain function per command, which fits the
// KeyAction pointer and lets the tables be constexpr. The result of Run is dropped: for a missing
// command, Redraw stays as the dispatcher set it.
template <ViewCommand command>
void RunCommand(ViewState& state) {
  Run(command, state);
}

template <ViewCommand command>
void RunAndReenter(ViewState& state) {
  AfterCommandReenter(state, command);
}

// The colour steps open the correction dialog for true-colour images.
template <ViewCommand command>
void RunColourStep(ViewState& state) {
  ColourStep(state, command);
}

template <int n>
void ZoomIn(ViewState& state) {
  // The view is already updated when Zoomed runs; the returned flag only decides whether the
  // picture is drawn again.
  Zoomed(state, display::ZoomInView(state.view, n));
}

template <int n>
void ZoomOut(ViewState& state) {
  Zoomed(state, display::ZoomOutView(state.view, n));
}

void WholeImage(ViewState& state) { Zoomed(state, display::WholeImageView(state.view)); }

void KeyHelp(ViewState& state) {
  ShowKeyHelp();
  state.Redraw = display::DrawAborted;
}

void ProgramInfo(ViewState& state) {
  ShowProgramInfo();
  state.Redraw = display::DrawAborted;
}

void PanHome(ViewState& s) { Pan(s, 0, s.view.SourceTop); }
// The difference is negative when the view is wider than the image; Pan clamps it to 0.
void PanEnd(ViewState& s) { Pan(s, store::ImageDesc.Width - s.view.SourceWidth, s.view.SourceTop); }
void PanUp(ViewState& s) { Pan(s, s.view.SourceLeft, s.view.SourceTop - s.PanStepY); }
void PanDown(ViewState& s) { Pan(s, s.view.SourceLeft, s.view.SourceTop + s.PanStepY); }
void PanLeft(ViewState& s) { Pan(s, s.view.SourceLeft - s.PanStepX, s.view.SourceTop); }
void PanRight(ViewState& s) { Pan(s, s.view.SourceLeft + s.PanStepX, s.view.SourceTop); }
void PageUp(ViewState& s) { Pan(s, s.view.SourceLeft, s.view.SourceTop - s.view.SourceHeight); }
void PageDown(ViewState& s) { Pan(s, s.view.SourceLeft, s.view.SourceTop + s.view.SourceHeight); }
void PanTop(ViewState& s) { Pan(s, s.view.SourceLeft, 0); }
void PanBottom(ViewState& s) {
  Pan(s, s.view.SourceLeft, store::ImageDesc.Height - s.view.SourceHeight);
}
void NudgeLeft(ViewState& s) { Pan(s, s.view.SourceLeft - 8, s.view.SourceTop); }
void NudgeRight(ViewState& s) { Pan(s, s.view.SourceLeft + 8, s.view.SourceTop); }
void NudgeUp(ViewState& s) { Pan(s, s.view.SourceLeft, s.view.SourceTop - 8); }
void NudgeDown(ViewState& s) { Pan(s, s.view.SourceLeft, s.view.SourceTop + 8); }

namespace scan = store::scan;

// Extended keys, by scan code.
constexpr KeyBinding kExtendedKeys[] = {
    {scan::kAltR, RunCommand<ViewCommand::kRecordMacro>},
    {scan::kAltM, RunCommand<ViewCommand::kPlayMacro>},
    {scan::kF1, KeyHelp},
    {scan::kF5, RunColourStep<ViewCommand::kMinBrightnessDown>},
    {scan::kF6, RunColourStep<ViewCommand::kMinBrightnessUp>},
    {scan::kF7, RunColourStep<ViewCommand::kMaxBrightnessDown>},
    {scan::kF8, RunColourStep<ViewCommand::kMaxBrightnessUp>},
    {scan::kF9, RunColourStep<ViewCommand::kChrominanceDown>},
    {scan::kF10, RunColourStep<ViewCommand::kChrominanceUp>},
    {scan::kHome, PanHome},
    {scan::kUp, PanUp},
    {scan::kPgUp, PageUp},
    {scan::kLeft, PanLeft},
    {scan::kRight, PanRight},
    {scan::kEnd, PanEnd},
    {scan::kDown, PanDown},
    {scan::kPgDn, PageDown},
    {scan::kIns, WholeImage},
    {scan::kAlt0, WholeImage},
    {scan::kDel, ZoomOut<1>},
    {scan::kAltF1, RunAndReenter<ViewCommand::kRotate90>},
    {scan::kAltF2, RunCommand<ViewCommand::kRotate180>},
    {scan::kAltF3, RunAndReenter<ViewCommand::kRotate270>},
    {scan::kAltF4, RunCommand<ViewCommand::kMirrorLeftRight>},
    {scan::kAltF5, RunCommand<ViewCommand::kMirrorTopBottom>},
    {scan::kCtrlLeft, NudgeLeft},
    {scan::kCtrlRight, NudgeRight},
    {scan::kCtrlPgDn, PanBottom},
    {scan::kAlt1, ZoomIn<1>},
    {scan::kAlt1 + 1, ZoomIn<2>},
    {scan::kAlt1 + 2, ZoomIn<3>},
    {scan::kAlt1 + 3, ZoomIn<4>},
    {scan::kAlt1 + 4, ZoomIn<5>},
    {scan::kAlt1 + 5, ZoomIn<6>},
    {scan::kAlt1 + 6, ZoomIn<7>},
    {scan::kAlt1 + 7, ZoomIn<8>},
    {scan::kAlt9, ZoomIn<9>},
    {scan::kAltMinus, ProgramInfo},
    {scan::kCtrlPgUp, PanTop},
    {scan::kCtrlUp, NudgeUp},
    {scan::kCtrlDown, NudgeDown},
};

void AskBeforeLeaving(ViewState& state) {
  // Leave is set in just two cases here: there is nothing to save, or the question was answered
  // and no unsaved change stands in the way. Answering no leaves with the changes discarded.
  if (!store::ImageModified) {
    state.Leave = true;
    return;
  }
  bool save = true;
  // A false return means the question was not answered, so the view stays open.
  if (!ui::AskYesNo("Geändertes Bild speichern"_cp437, save, store::ImageChannel)) return;
  if (save) {
    Run(ViewCommand::kSave, state);
    // The save command reports success only through ImageModified. If the flag is still set, the
    // image was not saved and leaving would lose the changes.
    if (store::ImageModified) return;
  }
  state.Leave = true;
}

void Print(ViewState& state) {
  Run(ViewCommand::kPrint, state);
  // While PrintOnLoad is set, ViewImage supplies D as the key on every pass, so without this the
  // loop would print again and again.
  if (PrintOnLoad) state.Leave = true;
}

void GreyLevels(ViewState& state) {
  if (Run(ViewCommand::kGreyLevels, state)) {
    ReenterImageMode(state);
    // The image takes over what the working palette holds once re-entry is done. Re-entry itself
    // can rewrite that palette for images above 8 bits.
    CopyWorkingPaletteToImage();
  }
}

void Background(ViewState& state) {
  ToggleBackground();
  // Only the area around the picture is cleared; the picture itself is not drawn again unless its
  // last drawing was aborted.
  RepaintSurround(state);
}

void NewPicture(ViewState& state) {
  char none = 0;
  ui::MessageBox("", "Neuer Bildaufbau"_cp437, none, false, store::ImageChannel);
  state.Redraw = true;
}

void Halftone(ViewState& state) {
  if (Run(ViewCommand::kHalftone, state)) {
    // The new background is set before re-entry, so the redraw that re-entry asks for already uses
    // it.
    ToggleBackground();
    ReenterImageMode(state);
  }
}

void RedrawOnly(ViewState& state) { state.Redraw = true; }

void SaveCorrectionTable(ViewState& state) {
  if (TrueColourImage()) {
    char key = 1;
    ui::MessageBox("", "Keine Farbkorrektur aktiv."_cp437, key, true, store::ImageChannel);
  } else {
    Run(ViewCommand::kSaveCorrectionTable, state);
  }
}

// Maps a capital letter to its ASCII control code: L is 76, so Ctrl-L is 76 - 65 + 1 = 12.
constexpr uint8_t Ctrl(char letter) { return static_cast<uint8_t>(letter - 'A' + 1); }

// Normal keys, upper-cased; control characters are Ctrl-letters.
constexpr KeyBinding kNormalKeys[] = {
    {store::chr::kEsc, AskBeforeLeaving},
    {'0', WholeImage},
    {'1', ZoomOut<1>},
    {'2', ZoomOut<2>},
    {'3', ZoomOut<3>},
    {'4', ZoomOut<4>},
    {'5', ZoomOut<5>},
    {'6', ZoomOut<6>},
    {'7', ZoomOut<7>},
    {'8', ZoomOut<8>},
    {'9', ZoomOut<9>},
    {'=', RunCommand<ViewCommand::kScale>},
    {'#', RunCommand<ViewCommand::kResample>},
    {'+', RunColourStep<ViewCommand::kBrighter>},
    {'-', RunColourStep<ViewCommand::kDarker>},
    {'*', RunColourStep<ViewCommand::kMoreContrast>},
    {'/', RunColourStep<ViewCommand::kLessContrast>},
    {'<', RunColourStep<ViewCommand::kGammaDown>},
    {'>', RunColourStep<ViewCommand::kGammaUp>},
    {',', RunCommand<ViewCommand::kToggleOldNewColours>},
    {'.', RunCommand<ViewCommand::kToggleOldNewColours>},
    {'C', RunCommand<ViewCommand::kCut>},
    {'D', Print},
    {'F', RunCommand<ViewCommand::kColourChannel>},
    {'G', GreyLevels},
    {'H', Background},
    {'I', RunCommand<ViewCommand::kInvert>},
    {'L', RunCommand<ViewCommand::kFilterL>},
    {'M', RunCommand<ViewCommand::kFilterM>},
    {'N', NewPicture},
    {'O', RunAndReenter<ViewCommand::kColourReduction>},
    {'P', RunCommand<ViewCommand::kSavePalette>},
    {'R', Halftone},
    {'S', RunCommand<ViewCommand::kSave>},
    {'T', [](ViewState&) { ui::ShowColourHelp(); }},
    {'W', RunAndReenter<ViewCommand::kTrueColour>},
    {'Z', RunCommand<ViewCommand::kNoiseReduction>},
    {'~', RedrawOnly},
    {Ctrl('L'), RunCommand<ViewCommand::kLoadCorrectionTable>},
    {Ctrl('P'), RunCommand<ViewCommand::kEditPalette>},
    {Ctrl('S'), SaveCorrectionTable},
};

// The table length is deduced from the array, so bindings can be added without keeping a count.
// The first match wins, and null tells the dispatcher to open the main menu.
template <size_t n>
KeyAction Find(const KeyBinding (&table)[n], uint8_t key) {
  for (const KeyBinding& binding : table)
    if (binding.key == key) return binding.action;
  return nullptr;
}

void DispatchExtended(ViewState& state, uint8_t scan) {
  // Extended keys mostly move or change the view, so a redraw is assumed and actions that need
  // none lower the flag. It must be set before the action runs, or it would undo that choice.
  state.Redraw = true;
  if (KeyAction action = Find(kExtendedKeys, scan)) {
    action(state);
  } else {
    OpenMainMenu(state, scan, true);
  }
}

void DispatchNormal(ViewState& state, uint8_t key) {
  // The default is the opposite of the extended keys: redraw only an unfinished picture, and let
  // the action raise the flag when it changed something.
  state.Redraw = display::DrawAborted;
  if (KeyAction action = Find(kNormalKeys, store::UpCase(key))) {
    action(state);
  } else {
    OpenMainMenu(state, key, false);
  }
}

void EndLoop() {
  display::LeaveGraphics();
  InstallTextHooks();
}

}  // namespace

bool TrueColourImage() { return ImageDepth() > 8; }

void OpenMainMenu(ViewState& state, uint8_t key, bool extended) {
  // A returned key is not dispatched here but parked in the state, and ViewImage takes it on the
  // next pass instead of reading the keyboard. That avoids nesting the dispatcher inside itself.
  if (MainMenu(key, extended)) {
    state.HaveMenuKey = true;
    state.MenuKey = key;
    state.MenuKeyExtended = extended;
  }
  state.Redraw = display::DrawAborted;
}

void DispatchKey(ViewState& state, uint8_t key, bool extended) {
  if (extended) {
    DispatchExtended(state, key);
  } else {
    DispatchNormal(state, key);
  }
}

bool EnterImageMode(ViewState& state) {
  const uint16_t bits = ImageDepth();
  display::VideoMode mode;
  if (!ModeFor(bits, mode) || !SetMode(mode, bits)) {
    // A more exact text left by the failed call is kept; the general one only fills an empty slot.
    // The message is written with the screen still in text mode, and the user must press a key
    // before the caller goes on.
    if (store::LastErrorText.empty())
      store::LastErrorText = "Videomodus konnte nicht gesetzt werden"_cp437.Str();
    store::Write(store::LastErrorText);
    store::WriteLn("\a\a\a\a\a");
    store::PressKeyText();
    return false;
  }
  // Images up to 8 bits keep the working palette as it is, including colour changes made so far.
  if (bits > 8) CopyToWorkingPalette();
  InitialZoom(state);
  return true;
}

void ReenterImageMode(ViewState& state) {
  const uint16_t bits = ImageDepth();
  display::VideoMode mode;
  // Saved before anything else because EnterImageMode overwrites CurrentMode through SetMode, even
  // when it fails.
  const display::VideoMode previous = display::CurrentMode;
  const uint16_t previousBits = display::Screen.imageBits;
  // When the image still wants the same mode and depth, the switch is skipped and only the zoom
  // and position start afresh.
  if (ModeFor(bits, mode) && mode == display::CurrentMode && bits == display::Screen.imageBits) {
    InitialZoom(state);
    state.Redraw = true;
    return;
  }
  display::LeaveGraphics();
  if (EnterImageMode(state)) {
    state.Redraw = true;
    return;
  }
  // The new mode could not be set, so the old one is tried with its old depth. If that fails too,
  // no screen is left to show the image on and the program ends.
  if (SetMode(previous, previousBits)) {
    InitialZoom(state);
    state.Redraw = true;
    return;
  }
  machine::Machine::Current().Terminate(0);
}

void ViewImage() {
  ViewState state;
  // This has to come before the mode is chosen, because turning an image can swap the width and
  // height the choice depends on.
  if (OrientImageHook) OrientImageHook();
  // A correction left unapplied on the previous image is not this one's.
  StartImageCorrection();
  TitleShown = TitleShown && !QuickStart;
  CopyToWorkingPalette();
  display::BackgroundColour = {0, 0, 0};
  if (!EnterImageMode(state)) {
    // Graphics mode was not entered, so only the hooks are put back and there is no mode to leave.
    InstallTextHooks();
    return;
  }
  if (RunMacro) StartMacroOnView();
  state.Redraw = true;

  while (!state.Leave) {
    // Redraw is not cleared after drawing; both dispatchers set it afresh for the next key.
    if (state.Redraw) {
      PrepareView(state);
      display::DrawImageView(state.view, true);
    }
    if (CorrectionChangedHook && CorrectionChangedHook()) Run(ViewCommand::kRecomputeCurves, state);
    // Shown over the first finished picture and then switched off, so later images come up without
    // it.
    if (TitleShown) {
      char key = 0;
      ui::MessageBox(PString(kProgramTitle) + " " + kProgramVersion, PString("Hilfe mit [F1]"), key,
                     false, store::ImageChannel);
      TitleShown = false;
    }
    // TimeHundredths counts in hundredths of a second, so a wait of 5 seconds adds 500.
    WaitDeadline = store::TimeHundredths() + WaitSeconds * 100;
    store::TrimKeyBuffer();
    uint8_t key;
    bool extended;
    // Key sources in order of priority: printing on load, the slide show, a key from the main
    // menu, then the keyboard. The first two supply a fixed key, so the normal actions also handle
    // unattended runs.
    if (PrintOnLoad) {
      key = 'D';
      extended = false;
    } else if (SlideShow) {
      key = store::chr::kEsc;
      extended = false;
    } else if (state.HaveMenuKey) {
      key = state.MenuKey;
      extended = state.MenuKeyExtended;
      state.HaveMenuKey = false;
    } else {
      // Done only on the way to a keyboard read, when no command is in progress.
      store::CompactStore();
      key = store::ReadKeyHook();
      // A zero first byte announces an extended key, and the scan code follows as a second read.
      // Both must be taken together or the scan code would later pass for a character.
      extended = key == 0;
      if (extended) key = store::ReadKeyHook();
    }
    DispatchKey(state, key, extended);
  }
  // The text hooks come back only after EndLoop has left graphics mode, so callers can write to
  // the text screen again.
  EndViewMacro();
  EndLoop();
}

void InstallViewLoop() {
  ViewLoopHook = ViewImage;
  DialogColoursStartupHook = ui::DialogStartup;
  ui::InstallStoreDialogs();
}

}  // namespace driver
