// The view loop of one image: the graphics mode chosen for it, the part of
// the image that fits drawn, and keys read until Esc is accepted. Cursor
// keys pan, digits zoom, letters and function keys start commands, and any
// other key opens the main menu, which may hand a key back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "display/render_view.h"

namespace driver {

struct ViewState {
  display::ImageView view;
  int16_t PanStepX = 0;
  int16_t PanStepY = 0;
  bool Redraw = true;
  bool HaveMenuKey = false;
  uint8_t MenuKey = 0;
  bool MenuKeyExtended = false;
  bool Leave = false;
};

// The commands the loop starts that belong to other modules. Each takes
// the loop's state (the redraw flag among it) and sets ImageModified
// itself; an empty entry means the key does nothing yet.
enum class ViewCommand : uint8_t {
  kRecordMacro,
  kPlayMacro,
  kMinBrightnessDown,
  kMinBrightnessUp,
  kMaxBrightnessDown,
  kMaxBrightnessUp,
  kChrominanceDown,
  kChrominanceUp,
  kColourCorrectionDialog,  // true-colour images
  kRecomputeCurves,         // a colour correction changed
  kRotate90,
  kRotate180,
  kRotate270,
  kMirrorLeftRight,
  kMirrorTopBottom,
  kScale,
  kResample,
  kBrighter,
  kDarker,
  kMoreContrast,
  kLessContrast,
  kGammaDown,
  kGammaUp,
  kToggleOldNewColours,
  kCut,
  kPrint,
  kColourChannel,
  kGreyLevels,
  kInvert,
  kFilterL,
  kFilterM,
  kColourReduction,
  kSavePalette,
  kHalftone,
  kSave,
  kTrueColour,
  kNoiseReduction,
  kLoadCorrectionTable,
  kEditPalette,
  kSaveCorrectionTable,
  kCount
};

using ViewCommandProc = void (*)(ViewState& state);
extern std::array<ViewCommandProc, static_cast<size_t>(ViewCommand::kCount)> ViewCommands;
// True while the colour corrections are active for the image (the invert
// command then works on the curves); set by the colour module.
extern bool (*CorrectionChangedHook)();
// Brings an image stored in another orientation upright before it is
// shown; set by the module of the geometric commands.
extern void (*OrientImageHook)();

// The loop (the driver's view hook); returns when Esc was accepted.
void ViewImage();
bool EnterImageMode(ViewState& state);
void ReenterImageMode(ViewState& state);
// One key of the loop, as if typed: extended keys by scan code.
void DispatchKey(ViewState& state, uint8_t key, bool extended);

// The main menu opened by key; a key it hands back is dispatched next.
void OpenMainMenu(ViewState& state, uint8_t key, bool extended);

// The image counts as true colour (more than 8 bits per pixel).
bool TrueColourImage();

// Puts the loop into the driver's hooks.
void InstallViewLoop();

}  // namespace driver
