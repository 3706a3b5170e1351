// The windows of the whole-image conversions on the graphics screen: noise
// reduction, invert, grey levels, true colour and the palette edit. Each
// returns whether the image changed and then sets ImageModified.
#pragma once

namespace ui {

bool ReduceNoiseDialog();
bool InvertDialog();
bool ToGreyDialog();
bool ToTrueColourDialog();
bool EditPaletteDialog();

// The last palette index edited (lowered to the highest sample value on use).
extern int LastPaletteIndex;

}  // namespace ui
