// The colour correction model: brightness, contrast, black and white point
// and gamma per channel, made into three 256-entry lookup tables, and a
// chrominance (saturation) factor; the adjusters the keys step, the
// exchange with the previous values, and correction files (".QCC").
#pragma once

#include <array>
#include <cstdint>

#include "store/image_desc.h"
#include "store/pstring.h"

namespace process {

struct ChannelCorrection {
  int16_t contrast = 256;  // slope around grey 128; 256 = 1.0
  int16_t brightness = 0;
  int16_t min = 0;    // black point
  int16_t max = 255;  // white point
  float gamma = 1.0f;
  bool operator==(const ChannelCorrection&) const = default;
};

struct ColourCorrection {
  std::array<ChannelCorrection, 3> channel{};  // red, green, blue
  int16_t chroma = 256;                        // 256 = 1.0, 0 ... 32512
  bool operator==(const ColourCorrection&) const = default;
};

using ChannelTable = std::array<uint8_t, 256>;

struct CorrectionStateRecord {
  ColourCorrection current;
  ColourCorrection previous;
  uint8_t mask = 7;  // 1 red, 2 green, 4 blue
  bool channelChosen = false;
  std::array<ChannelTable, 3> tables{};
  uint8_t tablesValid = 0;
  bool pending = false;
  // The image's histogram (of the grey level, or of the luminance of the
  // masked channels) and the bar heights it is drawn with.
  std::array<uint32_t, 256> histogram{};
  std::array<uint8_t, 256> histogramHeights{};
  // The palette of the image without the correction, and the corrected
  // palette last made the display palette: a display palette that differs
  // from it was set by someone else and is the new uncorrected one.
  std::array<store::Rgb, 256> unchangedPalette{};
  std::array<store::Rgb, 256> shownPalette{};
  bool paletteSaved = false;
};
extern CorrectionStateRecord CorrectionState;

// Luminance weights 0.3, 0.59, 0.11 of the channels in the mask, scaled so
// that they sum to one.
struct LumaTables {
  std::array<std::array<uint16_t, 256>, 3> t{};
};
LumaTables BuildLumaTables(uint8_t mask);

ChannelTable BuildChannelTable(const ChannelCorrection& c);
// Rebuilds the tables of the channels in the mask.
void BuildTables();
// Rebuilds all three tables, whatever the mask.
void BuildAllTables();
// Every channel neutral, mask 7, tables rebuilt, previous = current.
void ResetCorrection();
// Exchanges current and previous values when they differ.
bool ToggleOldNew();

// The chrominance factor on one pixel (f = 256 leaves it).
void ApplyChroma(uint8_t& r, uint8_t& g, uint8_t& b, int factor, const LumaTables& luma);

// Asks which channels the corrections act on; false when the user
// cancelled. Set by the user interface; unset, the mask stays as it is.
extern bool (*ChooseChannelHook)();

// The adjusters on every channel in the mask; true when a value changed.
// The first adjustment asks for the channels unless they were chosen (a
// cancelled choice changes nothing). A change makes the previous values
// neutral, so that toggling then switches between the correction and none.
bool AdjustBrightness(int direction);
bool AdjustContrast(int direction);
bool AdjustMin(int direction);
bool AdjustMax(int direction);
bool AdjustGamma(int direction);
bool AdjustChroma(int direction);

// ".QCC" files; a failed load leaves the correction as it was.
bool SaveCorrectionFile(const store::PString& name);
bool LoadCorrectionFile(const store::PString& name);

}  // namespace process
