/*
 * Turns a colour correction into the text and the graphics of the dialog's right-hand column.
 * Separate functions first compute plain strings and per-column heights, and the two Draw
 * functions then paint them at a given position. No state is kept between calls, so the caller
 * redraws after each change. The panel is square, with input values running from left to right and
 * output values from bottom to top.
 */
#include "ui/correction_panels.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "display/draw_shape.h"
#include "display/text_draw.h"
#include "machine/cp437.h"
#include "ui/dialog.h"

namespace ui {
namespace {

using store::PString;

PString Padded(int value, int width) {
  PString text = std::to_string(value);
  // Longer numbers are not cut: -100 at width 3 stays "-100".
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// A real in five characters with two decimals, wider when it must be.
PString Real(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%5.2f", value);
  return text;
}

// The colour of a channel mask: full red, green and blue for its bits.
display::RgbColour MaskColour(uint8_t mask) {
  return {static_cast<uint8_t>(mask & 1 ? 255 : 0), static_cast<uint8_t>(mask & 2 ? 255 : 0),
          static_cast<uint8_t>(mask & 4 ? 255 : 0)};
}

// Scales 0 to 255 onto the panel's rows and joins neighbouring columns. At height 64 the value 255
// lies 63 rows above the bottom, on the top row.
void DrawCurve(int x, int bottom, int height, const std::vector<int>& curve) {
  for (size_t c = 1; c < curve.size(); ++c) {
    const int x0 = x + static_cast<int>(c) - 1;
    display::Line(x0, bottom - curve[c - 1] * (height - 1) / 255, x0 + 1,
                  bottom - curve[c] * (height - 1) / 255);
  }
}

}  // namespace

std::array<PString, 3> ValuePanelLines(const process::ColourCorrection& correction, uint8_t mask) {
  // No channel bit counts as all three, which also keeps count from being 0 in the divisions
  // below.
  if ((mask & 7) == 0) mask = 7;
  int count = 0, brightness = 0, contrast = 0, min = 0, max = 0;
  double gamma = 0;
  for (int ch = 0; ch < 3; ++ch) {
    if (!(mask >> ch & 1)) continue;
    const process::ChannelCorrection& c = correction.channel[ch];
    ++count;
    brightness += c.brightness;
    contrast += c.contrast;
    min += c.min;
    max += c.max;
    gamma += c.gamma;
  }
  // Means over the selected channels; the integer ones drop their fraction, so 1, 0 and 0 give 0.
  brightness /= count, contrast /= count, min /= count, max /= count;
  gamma /= count;
  // Brightness 64 shows as 25%. Contrast is neutral at 256, so 320 shows as 25% and 128 as -50%. A
  // chroma of 256 shows as 1.00.
  return {"H:" + Padded(brightness * 100 / 256, 4) +
              "% K: " + Padded((contrast - 256) * 100 / 256, 4) + "%",
          "Min: " + Padded(min, 3) + " Max: " + Padded(max, 3),
          "τ:"_cp437.Str() + " " + Real(gamma) + " c: " + Real(correction.chroma / 256.0)};
}

// Each width divides 256, which HistogramColumns needs to cover all bins evenly.
int HistogramPanelWidth(int maxY) { return maxY > 958 ? 256 : maxY > 348 ? 128 : 64; }

std::vector<int> HistogramColumns(const uint8_t* heights, int width, int panelHeight) {
  const int group = 256 / width;
  std::vector<int> columns(static_cast<size_t>(width));
  for (int c = 0; c < width; ++c) {
    const uint8_t* bins = heights + c * group;
    // Takes the highest bin of the group, not the mean, so a narrow peak stays visible. At width
    // 64 a column covers 4 bins; a bin of 255 gives 63 in a panel 64 high.
    columns[c] = *std::max_element(bins, bins + group) * panelHeight / 256;
  }
  return columns;
}

std::vector<int> CurveColumns(const std::array<process::ChannelTable, 3>& tables, uint8_t mask,
                              int width) {
  std::vector<int> curve(static_cast<size_t>(width));
  for (int c = 0; c < width; ++c) {
    // Spreads the inputs so that the first column is 0 and the last exactly 255; at width 64,
    // column 32 reads input 129.
    const int input = width > 1 ? c * 255 / (width - 1) : 0;
    int sum = 0, count = 0;
    for (int ch = 0; ch < 3; ++ch) {
      if (!(mask >> ch & 1)) continue;
      sum += tables[ch][input];
      ++count;
    }
    // With no channel selected the curve is the neutral diagonal.
    curve[c] = count ? sum / count : input;
  }
  return curve;
}

void DrawValuePanel(int x, int y, const process::ColourCorrection& correction, uint8_t mask) {
  UseDialogColour(DialogColour::kBody);
  // Clears the three text lines first, so shorter new values leave nothing of the old ones.
  display::Bar(x, y, x + kValuePanelChars * CharWidth() - 1, y + 3 * LineHeight() - 1);
  UseDialogColour(DialogColour::kText);
  for (const PString& line : ValuePanelLines(correction, mask)) {
    display::OutTextXY(x, y, line);
    y += LineHeight();
  }
}

void DrawHistogramPanel(int x, int y, int width, const uint8_t* heights,
                        const std::array<process::ChannelTable, 3>& tables, uint8_t mask) {
  const int height = width, bottom = y + height - 1;
  display::SetRgbColour({0, 0, 0});
  display::Bar(x, y, x + width - 1, bottom);
  display::SetRgbColour({144, 144, 144});
  const std::vector<int> columns = HistogramColumns(heights, width, height);
  // A column of height h fills h pixels up from the bottom row; height 0 is skipped, as its line
  // would reach below the panel.
  for (int c = 0; c < width; ++c)
    if (columns[c] > 0) display::Line(x + c, bottom, x + c, bottom - columns[c] + 1);
  // Unselected channels come first in their own colours, so the mean curve of the selection lies
  // on top. Mask 3 draws blue, then yellow for red and green.
  for (int ch = 0; ch < 3; ++ch) {
    const auto single = static_cast<uint8_t>(1 << ch);
    if (mask & single) continue;
    display::SetRgbColour(MaskColour(single));
    DrawCurve(x, bottom, height, CurveColumns(tables, single, width));
  }
  display::SetRgbColour(MaskColour(mask));
  DrawCurve(x, bottom, height, CurveColumns(tables, mask, width));
}

}  // namespace ui
