#include "ui/quick_correction.h"

#include "display/render_image.h"
#include "display/screen_state.h"
#include "machine/cp437.h"
#include "process/colour_correction.h"
#include "process/colour_correction_apply.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "ui/dialog.h"

namespace ui {
namespace {

bool Adjust(CorrectionStep step) {
  switch (step) {
    case CorrectionStep::kBrighter:
      return process::AdjustBrightness(+1);
    case CorrectionStep::kDarker:
      return process::AdjustBrightness(-1);
    case CorrectionStep::kMoreContrast:
      return process::AdjustContrast(+1);
    case CorrectionStep::kLessContrast:
      return process::AdjustContrast(-1);
    case CorrectionStep::kGammaDown:
      return process::AdjustGamma(-1);
    case CorrectionStep::kGammaUp:
      return process::AdjustGamma(+1);
    case CorrectionStep::kMinDown:
      return process::AdjustMin(-1);
    case CorrectionStep::kMinUp:
      return process::AdjustMin(+1);
    case CorrectionStep::kMaxDown:
      return process::AdjustMax(-1);
    case CorrectionStep::kMaxUp:
      return process::AdjustMax(+1);
    case CorrectionStep::kChromaDown:
      return process::AdjustChroma(-1);
    case CorrectionStep::kChromaUp:
      return process::AdjustChroma(+1);
    case CorrectionStep::kToggleOldNew:
      return process::ToggleOldNew();
  }
  return false;
}

// The refusal, after which the correction is neutral again and the screen
// shows the image's own palette.
bool Refuse(std::string_view title, std::string_view text) {
  char key = 1;
  MessageBox(title, text, key, true, store::ImageChannel);
  process::ResetCorrection();
  process::CorrectionState.pending = false;
  return QuickCorrectPalette();
}

bool Bilevel() { return store::ImageDesc.BitsPerSample == 1; }

bool RefuseBilevel() {
  return Refuse("Helligkeits-/Kontraständerung"_cp437, "Nur bei Graustufen-/Farbbildern"_cp437);
}

// Loads the corrected palette where the screen takes it; the image must be
// drawn again where the screen shows it through other colours.
bool ShowPalette() {
  process::ShowCorrectedPalette();
  process::CorrectionState.pending = true;
  // The image shown differs from the one loaded until the correction is
  // saved with it or dropped.
  if (process::CorrectionPending()) store::ImageModified = true;
  const display::ScreenState& screen = display::Screen;
  if (screen.screenBits <= 8) display::LoadImagePalette();
  return screen.screenBits < screen.imageBits || screen.screenBits > 8;
}

}  // namespace

bool QuickCorrectPalette() {
  const store::ImageDescRecord& d = store::ImageDesc;
  const bool neutral = process::CorrectionState.current == process::ColourCorrection{};
  if (Bilevel() && !neutral) return RefuseBilevel();
  if (d.Photometric <= 1 && process::CorrectionState.current.chroma != 256)
    return Refuse("Chrominanzänderung"_cp437, "Nur bei Farbbildern");
  return ShowPalette();
}

bool QuickCorrectionStep(CorrectionStep step) {
  // A bilevel image is refused before the channel is asked for.
  if (Bilevel() && step != CorrectionStep::kToggleOldNew) return RefuseBilevel();
  return Adjust(step) && QuickCorrectPalette();
}

bool InvertThroughCurves() {
  process::CorrectionStateRecord& state = process::CorrectionState;
  for (int c = 0; c < 3; ++c)
    if (state.mask >> c & 1)
      state.current.channel[c].contrast = static_cast<int16_t>(-state.current.channel[c].contrast);
  state.previous = process::ColourCorrection{};
  process::BuildTables();
  const bool redraw = QuickCorrectPalette();
  state.pending = false;
  return redraw;
}

}  // namespace ui
