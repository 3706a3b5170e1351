// The dialogs of colour reduction: "Farbreduktion" (palette method, colour
// count, start index, palette file, error diffusion) and "Palette
// speichern".
#pragma once

#include "store/pstring.h"

namespace ui {

// True when the image was reduced.
bool ReduceDialog(const store::PString& imageFileName);
void SavePaletteDialog(const store::PString& imageFileName);

}  // namespace ui
