// The display state that the drawing primitives and the renderer read: the
// depths of screen and image, the palettes, the bank last selected and the
// text mode to return to.
#pragma once

#include <array>
#include <cstdint>

#include "store/image_desc.h"

namespace display {

// Colours are 8-bit RGB triples, as in the image's own palette.
using RgbColour = store::Rgb;
using Palette256 = std::array<RgbColour, 256>;

inline constexpr uint16_t kNoBank = 0xFFFF;

struct ScreenState {
  uint8_t screenBits = 0;       // pixel depth of the current mode
  uint8_t imageBits = 0;        // bits per pixel of the image shown (2 counts as 4)
  bool reducedDisplay = false;  // screenBits < imageBits: the renderer dithers
  uint16_t colourMask = 255;
  uint16_t currentBank = kNoBank;
  uint16_t screenSelector = 0;
  // Colours last written to the DAC, and the image's colours whenever they
  // cannot go to the DAC unchanged.
  Palette256 shadowPalette{};
  Palette256 conversionPalette{};
  uint16_t savedTextMode = 3;
  uint8_t savedDisplayPage = 0;
  uint16_t vesaBankMultiplier = 1;  // 64 KB / window granularity
  bool graphicsOn = false;
  uint16_t lastModeSet = 0;    // mode number of the last successful set
  uint16_t lastModeDepth = 0;  // and its depth (HiColor rows share numbers)
};

extern ScreenState Screen;

// Between the images of a slide show the screen stays in graphics mode.
// The flag read is *SlideShowFlag: the driver's own once the display is
// linked to it, else SlideShow here.
extern bool SlideShow;
extern const bool* SlideShowFlag;

}  // namespace display
