// The two panels of the colour correction dialog: the values of the
// channels being corrected as three lines of text, and the histogram of
// the image with the correction curves drawn over it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "process/colour_correction.h"
#include "store/pstring.h"

namespace ui {

// "H:" brightness and "K:" contrast in percent, "Min:" and "Max:", gamma
// and chrominance, for the channels in the mask (their mean when there are
// several: integer means, the gamma as a real mean).
std::array<store::PString, 3> ValuePanelLines(const process::ColourCorrection& correction,
                                              uint8_t mask);
// Characters the value panel keeps room for.
inline constexpr int kValuePanelChars = 20;

// The panel is square: 64 pixels on screens of up to 349 lines, 128 up to
// 959, else 256 (maxY is the highest line number).
int HistogramPanelWidth(int maxY);
// One column per pixel of the panel, each the largest display height of
// its 256 / width bins, scaled from 0 ... 256 to 0 ... panelHeight.
std::vector<int> HistogramColumns(const uint8_t* heights, int width, int panelHeight);

// The correction curve at each column of a panel `width` pixels wide: the
// mean of the tables of the channels in the mask, sampled from input 0 at
// the left to 255 at the right.
std::vector<int> CurveColumns(const std::array<process::ChannelTable, 3>& tables, uint8_t mask,
                              int width);

// Draws the panels with their top-left corner at (x, y).
void DrawValuePanel(int x, int y, const process::ColourCorrection& correction, uint8_t mask);
void DrawHistogramPanel(int x, int y, int width, const uint8_t* heights,
                        const std::array<process::ChannelTable, 3>& tables, uint8_t mask);

}  // namespace ui
