// The correction keys of the main view on grey and palette images: each
// step changes the correction and shows it at once through the display
// palette, built from the image's uncorrected palette.
#pragma once

#include <cstdint>

namespace ui {

enum class CorrectionStep : uint8_t {
  kBrighter,
  kDarker,
  kMoreContrast,
  kLessContrast,
  kGammaDown,
  kGammaUp,
  kMinDown,
  kMinUp,
  kMaxDown,
  kMaxUp,
  kChromaDown,
  kChromaUp,
  kToggleOldNew,
};

// One step; true when the image must be drawn again (the screen shows it
// through another palette than the image's).
bool QuickCorrectionStep(CorrectionStep step);
// Shows the current correction: bilevel images and a chrominance on a grey
// image are refused with a message and the correction is reset; otherwise
// the display palette becomes the corrected one and is loaded on palette
// screens. True when the image must be drawn again.
bool QuickCorrectPalette();
// The invert key on grey and palette images: the curves of the masked
// channels mirrored around 128 and shown.
bool InvertThroughCurves();

}  // namespace ui
