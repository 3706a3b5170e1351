// The dialog "Farbkorrektur" for true-colour images: a reduced preview of
// the image, its histogram with the correction curves, the values, and
// the keys that step the correction. Enter applies the correction to the
// image, Esc drops it.
#pragma once

#include "store/pstring.h"

namespace ui {

// True when the correction was applied to the image. imageFileName gives
// the names the correction file dialogs propose.
bool CorrectionDialog(const store::PString& imageFileName);

}  // namespace ui
