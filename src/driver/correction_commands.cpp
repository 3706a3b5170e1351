/*
 * Connects the view loop's correction keys and hooks to the quick correction.
 * InstallCorrectionCommands fills the command table and the hooks, and the handlers then run when
 * the loop calls them. Handlers that change what is shown ask for a repaint through state.Redraw,
 * which they only ever set, so a request already made is not lost. The curves and flags they work
 * on sit in the shared process::CorrectionState.
 */
#include "driver/correction_commands.h"

#include <algorithm>

#include "display/render_image.h"
#include "driver/module_hooks.h"
#include "process/colour_correction.h"
#include "store/image_desc.h"
#include "ui/colour_channel_menu.h"
#include "ui/quick_correction.h"

namespace driver {
namespace {

using ui::CorrectionStep;

void Set(ViewCommand command, ViewCommandProc proc) {
  ViewCommands[static_cast<size_t>(command)] = proc;
}

// The loop sends these keys here only for grey and palette images.
template <CorrectionStep step>
void Step(ViewState& state) {
  if (ui::QuickCorrectionStep(step)) state.Redraw = true;
}

// "." and ",": true-colour images keep their correction in the dialog, so
// only the values change.
void ToggleOldNew(ViewState& state) {
  if (TrueColourImage()) {
    process::ToggleOldNew();
  } else {
    Step<CorrectionStep::kToggleOldNew>(state);
  }
}

void ChooseChannel(ViewState&) { ui::ChooseChannel(); }

// Tables read from a correction file that marks them as stale.
bool CurvesStale() { return process::CorrectionState.tablesValid == 0; }

void RecomputeCurves(ViewState&) { process::BuildAllTables(); }

// Runs when the loop calls InstallChannelChoiceHook; only then does the correction code get the
// channel menu as its way to ask.
void InstallChannelChoice() { process::ChooseChannelHook = ui::ChooseChannel; }

// The index the border is drawn with: the entry nearest to black.
int BorderIndex() {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i <= std::min<int>(store::PaletteLast, 255); ++i) {
    const store::Rgb& c = store::Palette[static_cast<size_t>(i)];
    const long distance = long{c.r} * c.r + long{c.g} * c.g + long{c.b} * c.b;
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

void StartImageCorrection() {
  process::ResetCorrection();
  process::CorrectionState.channelChosen = false;
  process::CorrectionState.pending = false;
  process::CorrectionState.paletteSaved = false;
}

void InvertThroughCurves(ViewState& state) {
  // The index is taken before inverting and kept, because afterwards another entry may be the
  // darkest. Comparing the same entry before and after shows whether the border's colour changed.
  const int border = BorderIndex();
  const store::Rgb before = store::Palette[static_cast<size_t>(border)];
  if (ui::InvertThroughCurves()) state.Redraw = true;
  const store::Rgb after = store::Palette[static_cast<size_t>(border)];
  if (before.r == after.r && before.g == after.g && before.b == after.b) return;
  display::RgbColour& b = display::BackgroundColour;
  // A pure black background turns white; every other colour, white or grey, turns black.
  const uint8_t v = b.r == 0 && b.g == 0 && b.b == 0 ? 255 : 0;
  b = {v, v, v};
  state.Redraw = true;
}

void InstallCorrectionCommands() {
  Set(ViewCommand::kBrighter, Step<CorrectionStep::kBrighter>);
  Set(ViewCommand::kDarker, Step<CorrectionStep::kDarker>);
  Set(ViewCommand::kMoreContrast, Step<CorrectionStep::kMoreContrast>);
  Set(ViewCommand::kLessContrast, Step<CorrectionStep::kLessContrast>);
  Set(ViewCommand::kGammaDown, Step<CorrectionStep::kGammaDown>);
  Set(ViewCommand::kGammaUp, Step<CorrectionStep::kGammaUp>);
  Set(ViewCommand::kMinBrightnessDown, Step<CorrectionStep::kMinDown>);
  Set(ViewCommand::kMinBrightnessUp, Step<CorrectionStep::kMinUp>);
  Set(ViewCommand::kMaxBrightnessDown, Step<CorrectionStep::kMaxDown>);
  Set(ViewCommand::kMaxBrightnessUp, Step<CorrectionStep::kMaxUp>);
  Set(ViewCommand::kChrominanceDown, Step<CorrectionStep::kChromaDown>);
  Set(ViewCommand::kChrominanceUp, Step<CorrectionStep::kChromaUp>);
  Set(ViewCommand::kToggleOldNewColours, ToggleOldNew);
  Set(ViewCommand::kColourChannel, ChooseChannel);
  Set(ViewCommand::kRecomputeCurves, RecomputeCurves);
  // This hook reports stale curves, and kRecomputeCurves above is the command that rebuilds them.
  CorrectionChangedHook = CurvesStale;
  ColourCorrectionStartupHook = StartImageCorrection;
  InstallChannelChoiceHook = InstallChannelChoice;
}

}  // namespace driver
