// The colour services: loading and reading the DAC (6 bits per component
// on the adapter, 8 bits everywhere else), the border and the EGA palette
// registers, the fade after the logo, the retrace wait, and the fixed
// palettes the display uses.
#pragma once

#include <cstdint>

#include "display/screen_state.h"

namespace display {

void SetDacRange(const RgbColour* colours, uint16_t first, uint16_t count);
void SetPaletteEntry(uint16_t index, uint8_t r, uint8_t g, uint8_t b);
void SetAllPalette(const RgbColour* colours);
void GetActivePalette(RgbColour* colours);
void ReadDacPalette(RgbColour* colours);
void SetBorderColour(uint8_t index);
void SetEgaIdentity();
void FadeOutPalette(const RgbColour* colours, uint16_t count);
void WaitRetrace();

// index = r * 32 + g * 4 + b, r and g in 0-7, b in 0-3.
const Palette256& ColourCube332();
// The eight dither colours of 16-colour screens (index = r * 4 + g * 2 + b)
// followed by the eight interface colours that take entries 8-15 when a
// 16-colour mode shows an image that is not itself 16-colour.
const std::array<RgbColour, 16>& DitherColours16();
// 16 base colours, entry i >= 16 darkened to (16 - i / 16) / 16.
const Palette256& InterfacePalette();

}  // namespace display
