#include "driver/view_loop.h"

#include <algorithm>
#include <cstring>

#include "display/adapters.h"
#include "display/graphics.h"
#include "display/render_image.h"
#include "display/screen_state.h"
#include "driver/help_screens.h"
#include "driver/load_and_view.h"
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
#include "store/services.h"
#include "store/text_screen.h"
#include "store/text_windows.h"
#include "ui/dialog.h"
#include "ui/graphics_hooks.h"
#include "ui/menu.h"
#include "ui/store_dialogs.h"

namespace driver {

std::array<ViewCommandProc, static_cast<size_t>(ViewCommand::kCount)> ViewCommands{};
bool (*CorrectionChangedHook)() = nullptr;
void (*OrientImageHook)() = nullptr;

namespace {

constexpr uint8_t kEsc = 27;

// Runs a command of another module; false when it is not built in.
bool Run(ViewCommand command, ViewState& state) {
  ViewCommandProc proc = ViewCommands[static_cast<size_t>(command)];
  if (!proc) return false;
  proc(state);
  return true;
}

uint16_t ImageDepth() {
  const int bits = store::ImageDesc.SamplesPerPixel * store::ImageDesc.BitsPerSample;
  return static_cast<uint16_t>(bits == 2 ? 4 : bits);
}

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
  for (int i = 0; i < 256; ++i)
    store::Palette[i] = {WorkingPalette[3 * i], WorkingPalette[3 * i + 1],
                         WorkingPalette[3 * i + 2]};
}

void InitialZoom(ViewState& state) {
  state.view = display::ImageView{};
  if (SlideShow && !NoScale) {
    display::WholeImageView(state.view);
  } else {
    display::ZoomInView(state.view, 1);
  }
  state.view.SourceLeft = 0;
  state.view.SourceTop = 0;
}

void InstallGraphicsHooks() {
  store::AskHook = ui::AskUntilAnswered;
  store::ProgressHook = ui::GraphProgress;
  store::ShowTextHook = ui::GraphShowText;
  store::ShowLineHook = ui::GraphShowLine;
}

void InstallTextHooks() {
  store::AskHook = store::TextAsk;
  store::ProgressHook = DriverTextProgress;
  store::ShowTextHook = TextModeShowText ? TextModeShowText : store::BiosShowText;
  store::ShowLineHook = TextModeShowLine ? TextModeShowLine : store::BiosShowLine;
}

bool ModeFor(uint16_t bits, display::VideoMode& mode) {
  mode = display::ChooseVideoMode(static_cast<uint16_t>(std::min(store::ImageDesc.Width, 65535)),
                                  static_cast<uint16_t>(std::min(store::ImageDesc.Height, 65535)),
                                  bits);
  return mode.modeNumber != 0 || mode.width != 0;
}

bool SetMode(const display::VideoMode& mode, uint16_t bits) {
  display::CurrentMode = mode;
  if (!display::EnterGraphics(bits)) return false;
  InstallGraphicsHooks();
  return true;
}

// The view recomputed for its zoom state and clamped; the pan steps.
void PrepareView(ViewState& state) {
  display::ImageView& v = state.view;
  if (v.ZoomIn == 0 && v.ZoomOut == 0) {
    display::WholeImageView(v);
  } else if (v.ZoomIn == 1) {
    display::ZoomOutView(v, v.ZoomOut);
  } else {
    display::ZoomInView(v, v.ZoomIn);
  }
  display::FitDestination(v);
  state.PanStepX = static_cast<int16_t>(v.SourceWidth / 4 / 8 * 8);
  state.PanStepY = static_cast<int16_t>(v.SourceHeight / 4);
}

void ToggleBackground() {
  display::RgbColour& b = display::BackgroundColour;
  const uint8_t v = b.r == 0 && b.g == 0 && b.b == 0 ? 255 : 0;
  b = {v, v, v};
}

void RepaintSurround(const ViewState& state) {
  const display::ImageView& v = state.view;
  display::ClearSurround(v.DestX, v.DestY, v.DestX + v.DestWidth - 1, v.DestY + v.DestHeight - 1);
}

// Moves the shown rectangle; a move that changes nothing redraws only an
// unfinished picture.
void Pan(ViewState& state, int32_t left, int32_t top) {
  display::ImageView& v = state.view;
  const int32_t maxLeft = std::max<int32_t>(0, store::ImageDesc.Width - v.SourceWidth);
  const int32_t maxTop = std::max<int32_t>(0, store::ImageDesc.Height - v.SourceHeight);
  left = std::clamp<int32_t>(left, 0, maxLeft);
  top = std::clamp<int32_t>(top, 0, maxTop);
  if (left == v.SourceLeft && top == v.SourceTop) {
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
  if (Run(command, state)) ReenterImageMode(state);
}

void ColourStep(ViewState& state, ViewCommand step) {
  Run(TrueColourImage() ? ViewCommand::kColourCorrectionDialog : step, state);
}

void DispatchExtended(ViewState& state, uint8_t scan) {
  display::ImageView& v = state.view;
  const int32_t width = store::ImageDesc.Width, height = store::ImageDesc.Height;
  state.Redraw = true;
  switch (scan) {
    case 19:
      Run(ViewCommand::kRecordMacro, state);
      break;
    case 50:
      Run(ViewCommand::kPlayMacro, state);
      break;
    case 59:
      ShowKeyHelp();
      state.Redraw = display::DrawAborted;
      break;
    case 63:
      ColourStep(state, ViewCommand::kMinBrightnessDown);
      break;
    case 64:
      ColourStep(state, ViewCommand::kMinBrightnessUp);
      break;
    case 65:
      ColourStep(state, ViewCommand::kMaxBrightnessDown);
      break;
    case 66:
      ColourStep(state, ViewCommand::kMaxBrightnessUp);
      break;
    case 67:
      ColourStep(state, ViewCommand::kChrominanceDown);
      break;
    case 68:
      ColourStep(state, ViewCommand::kChrominanceUp);
      break;
    case 71:
      Pan(state, 0, v.SourceTop);
      break;
    case 72:
      Pan(state, v.SourceLeft, v.SourceTop - state.PanStepY);
      break;
    case 73:
      Pan(state, v.SourceLeft, v.SourceTop - v.SourceHeight);
      break;
    case 75:
      Pan(state, v.SourceLeft - state.PanStepX, v.SourceTop);
      break;
    case 77:
      Pan(state, v.SourceLeft + state.PanStepX, v.SourceTop);
      break;
    case 79:
      Pan(state, width - v.SourceWidth, v.SourceTop);
      break;
    case 80:
      Pan(state, v.SourceLeft, v.SourceTop + state.PanStepY);
      break;
    case 81:
      Pan(state, v.SourceLeft, v.SourceTop + v.SourceHeight);
      break;
    case 82:
    case 129:
      Zoomed(state, display::WholeImageView(v));
      break;
    case 83:
      Zoomed(state, display::ZoomOutView(v, 1));
      break;
    case 104:
      AfterCommandReenter(state, ViewCommand::kRotate90);
      break;
    case 105:
      Run(ViewCommand::kRotate180, state);
      break;
    case 106:
      AfterCommandReenter(state, ViewCommand::kRotate270);
      break;
    case 107:
      Run(ViewCommand::kMirrorLeftRight, state);
      break;
    case 108:
      Run(ViewCommand::kMirrorTopBottom, state);
      break;
    case 115:
      Pan(state, v.SourceLeft - 8, v.SourceTop);
      break;
    case 116:
      Pan(state, v.SourceLeft + 8, v.SourceTop);
      break;
    case 118:
      Pan(state, v.SourceLeft, height - v.SourceHeight);
      break;
    case 130:
      ShowProgramInfo();
      state.Redraw = display::DrawAborted;
      break;
    case 132:
      Pan(state, v.SourceLeft, 0);
      break;
    case 141:
      Pan(state, v.SourceLeft, v.SourceTop - 8);
      break;
    case 145:
      Pan(state, v.SourceLeft, v.SourceTop + 8);
      break;
    default:
      if (scan >= 120 && scan <= 128) {
        Zoomed(state, display::ZoomInView(v, scan - 119));
      } else {
        OpenMainMenu(state, scan, true);
      }
  }
}

void AskBeforeLeaving(ViewState& state) {
  if (!store::ImageModified) {
    state.Leave = true;
    return;
  }
  bool save = true;
  if (!ui::AskYesNo("Geändertes Bild speichern"_cp437, save, store::ImageChannel)) return;
  if (save) {
    Run(ViewCommand::kSave, state);
    if (store::ImageModified) return;
  }
  state.Leave = true;
}

void DispatchNormal(ViewState& state, uint8_t key) {
  display::ImageView& v = state.view;
  state.Redraw = display::DrawAborted;
  const char c = ui::UpCase(static_cast<char>(key));
  const bool trueColour = TrueColourImage();
  auto colour = [&](ViewCommand command) {
    Run(trueColour ? ViewCommand::kColourCorrectionDialog : command, state);
  };
  switch (c) {
    case kEsc:
      AskBeforeLeaving(state);
      return;
    case '0':
      Zoomed(state, display::WholeImageView(v));
      return;
    case '=':
      Run(ViewCommand::kScale, state);
      return;
    case '#':
      Run(ViewCommand::kResample, state);
      return;
    case '+':
      colour(ViewCommand::kBrighter);
      return;
    case '-':
      colour(ViewCommand::kDarker);
      return;
    case '*':
      colour(ViewCommand::kMoreContrast);
      return;
    case '/':
      colour(ViewCommand::kLessContrast);
      return;
    case '<':
      colour(ViewCommand::kGammaDown);
      return;
    case '>':
      colour(ViewCommand::kGammaUp);
      return;
    case ',':
    case '.':
      Run(ViewCommand::kToggleOldNewColours, state);
      return;
    case 'C':
      Run(ViewCommand::kCut, state);
      return;
    case 'D':
      Run(ViewCommand::kPrint, state);
      if (PrintOnLoad) state.Leave = true;
      return;
    case 'F':
      Run(ViewCommand::kColourChannel, state);
      return;
    case 'G':
      if (Run(ViewCommand::kGreyLevels, state)) {
        ReenterImageMode(state);
        CopyWorkingPaletteToImage();
      }
      return;
    case 'H':
      ToggleBackground();
      RepaintSurround(state);
      return;
    case 'I':
      Run(ViewCommand::kInvert, state);
      return;
    case 'L':
      Run(ViewCommand::kFilterL, state);
      return;
    case 'M':
      Run(ViewCommand::kFilterM, state);
      return;
    case 'N': {
      char none = 0;
      ui::MessageBox("", "Neuer Bildaufbau"_cp437, none, false, store::ImageChannel);
      state.Redraw = true;
      return;
    }
    case 'O':
      AfterCommandReenter(state, ViewCommand::kColourReduction);
      return;
    case 'P':
      Run(ViewCommand::kSavePalette, state);
      return;
    case 'R':
      if (Run(ViewCommand::kHalftone, state)) {
        ToggleBackground();
        ReenterImageMode(state);
      }
      return;
    case 'S':
      Run(ViewCommand::kSave, state);
      return;
    case 'T':
      ShowColourHelp();
      return;
    case 'W':
      AfterCommandReenter(state, ViewCommand::kTrueColour);
      return;
    case 'Z':
      Run(ViewCommand::kNoiseReduction, state);
      return;
    case '~':
      state.Redraw = true;
      return;
    case 12:
      Run(ViewCommand::kLoadCorrectionTable, state);
      return;
    case 16:
      Run(ViewCommand::kEditPalette, state);
      return;
    case 19:
      if (trueColour) {
        char key0 = 1;
        ui::MessageBox("", "Keine Farbkorrektur aktiv."_cp437, key0, true, store::ImageChannel);
      } else {
        Run(ViewCommand::kSaveCorrectionTable, state);
      }
      return;
    default:
      if (c >= '1' && c <= '9') {
        Zoomed(state, display::ZoomOutView(v, c - '0'));
        return;
      }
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
    if (store::LastErrorText.empty())
      store::LastErrorText = "Videomodus konnte nicht gesetzt werden"_cp437.Str();
    store::Write(store::LastErrorText);
    store::WriteLn("\a\a\a\a\a");
    store::PressKeyText();
    return false;
  }
  if (bits > 8) CopyToWorkingPalette();
  InitialZoom(state);
  return true;
}

void ReenterImageMode(ViewState& state) {
  const uint16_t bits = ImageDepth();
  display::VideoMode mode;
  const display::VideoMode previous = display::CurrentMode;
  const uint16_t previousBits = display::Screen.imageBits;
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
  if (SetMode(previous, previousBits)) {
    InitialZoom(state);
    state.Redraw = true;
    return;
  }
  machine::Machine::Current().Terminate(0);
}

void ViewImage() {
  ViewState state;
  if (OrientImageHook) OrientImageHook();
  TitleShown = TitleShown && !QuickStart;
  CopyToWorkingPalette();
  display::BackgroundColour = {0, 0, 0};
  if (!EnterImageMode(state)) {
    InstallTextHooks();
    return;
  }
  // Macro playback starts here once macros are built in.
  state.Redraw = true;

  while (!state.Leave) {
    if (state.Redraw) {
      PrepareView(state);
      display::DrawImageView(state.view, true);
    }
    if (CorrectionChangedHook && CorrectionChangedHook()) Run(ViewCommand::kRecomputeCurves, state);
    if (TitleShown) {
      char key = 0;
      ui::MessageBox(PString(kProgramTitle) + " " + kProgramVersion, PString("Hilfe mit [F1]"), key,
                     false, store::ImageChannel);
      TitleShown = false;
    }
    WaitDeadline = store::TimeHundredths() + WaitSeconds * 100;
    store::TrimKeyBuffer();
    uint8_t key;
    bool extended;
    if (PrintOnLoad) {
      key = 'D';
      extended = false;
    } else if (SlideShow) {
      key = kEsc;
      extended = false;
    } else if (state.HaveMenuKey) {
      key = state.MenuKey;
      extended = state.MenuKeyExtended;
      state.HaveMenuKey = false;
    } else {
      store::CompactStore();
      key = store::ReadKeyHook();
      extended = key == 0;
      if (extended) key = store::ReadKeyHook();
    }
    DispatchKey(state, key, extended);
  }
  EndLoop();
}

void InstallViewLoop() {
  ViewLoopHook = ViewImage;
  DialogColoursStartupHook = ui::DialogStartup;
  ui::InstallStoreDialogs();
}

}  // namespace driver
