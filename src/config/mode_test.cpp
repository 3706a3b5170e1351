#include "config/mode_test.h"

#include <algorithm>
#include <array>

#include "config/configuration.h"
#include "display/adapters.h"
#include "display/draw_shape.h"
#include "display/draw_state.h"
#include "display/graphics.h"
#include "display/render_image.h"
#include "display/text_draw.h"
#include "machine/cp437.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/services.h"
#include "store/text_screen.h"
#include "store/text_windows.h"
#include "ui/text_widgets.h"

namespace config {

void (*ReloadTextGlyphsHook)() = nullptr;

namespace {

using Stop = std::array<int, 3>;
// The gradient's colour stops; the sixth part returns to the first.
constexpr std::array<Stop, 6> kStops = {{
    {0, 0, 255},    // blue
    {0, 255, 255},  // cyan
    {0, 255, 0},    // green
    {255, 255, 0},  // yellow
    {255, 0, 0},    // red
    {255, 0, 255},  // magenta
}};

// Rows drawn between two looks at the keyboard.
constexpr int kRowsPerKeyCheck = 16;
// Height of the bands above and below the gradient.
constexpr int kBand = 24;

uint8_t Clamped(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// One part of the row: length pixels from `from` towards `to`, each
// component stepped with its own error term as a line is drawn.
void GradientPart(const Stop& from, const Stop& to, int length, int brightness, uint8_t* out) {
  for (int c = 0; c < 3; ++c) {
    const int delta = to[c] - from[c];
    const int step = delta >= 0 ? 1 : -1;
    int value = from[c];
    int error = 0;
    for (int i = 0; i < length; ++i) {
      out[3 * i + c] = Clamped(value + brightness);
      error += std::abs(delta);
      while (error >= length) {
        value += step;
        error -= length;
      }
    }
  }
}

void DrawFrame(const display::VideoMode& mode, int maxX, int maxY) {
  display::SetViewPort(0, 0, maxX, maxY, true);
  display::SetRgbColour({255, 255, 255});
  display::Rectangle(0, 0, maxX, maxY);
  display::Line(0, kBand, maxX, kBand);
  display::Line(0, maxY - kBand, maxX, maxY - kBand);
  display::SetTextStyle(0, 0, 1);
  display::SetTextJustify(1, 1);
  display::OutTextXY(maxX / 2, 12, ModeName(mode.width, mode.height, mode.Depth()));
  display::OutTextXY(maxX / 2, maxY - 11, "Weiter mit beliebiger Taste...");
}

// The gradient inside the frame, darker row by row; a key stops it early
// (and stays waiting).
void DrawGradient(int maxX, int maxY) {
  const int left = 1, top = kBand + 1, right = maxX - 1, bottom = maxY - kBand - 1;
  display::SetViewPort(left, top, right, bottom, true);
  const int width = right - left + 1, height = bottom - top + 1;
  for (int r = 0; r < height; ++r) {
    if (r % kRowsPerKeyCheck == 0 && store::KeyPressedHook()) break;
    const std::vector<uint8_t> row = GradientRow(width, 255 - r * 510 / height);
    display::PutImageRowAs(24, left, right, top + r, row.data());
  }
  display::SetRgbColour({255, 255, 255});
  const store::PString labels[] = {"BLAU", "GRÜN"_cp437.Str(), "ROT", "BLAU"};
  for (int i = 0; i < 4; ++i) {
    // The outer labels stand inside the edges they name.
    display::SetTextJustify(i == 0 ? 0 : i == 3 ? 2 : 1, 1);
    display::OutTextXY(width * 2 * i / 6, height / 2, labels[i]);
  }
}

}  // namespace

store::PString ModeName(uint16_t width, uint16_t height, uint16_t depth) {
  return store::IntToStr(width) + "x" + store::IntToStr(height) + " (" +
         std::to_string(1ull << depth) + " Farben)";
}

std::vector<uint8_t> GradientRow(int width, int brightness) {
  std::vector<uint8_t> row(3 * static_cast<size_t>(std::max(width, 0)));
  for (int part = 0; part < 6; ++part) {
    const int start = width * part / 6, end = width * (part + 1) / 6;
    GradientPart(kStops[part], kStops[(part + 1) % 6], end - start, brightness,
                 row.data() + 3 * start);
  }
  return row;
}

void TestVideoMode(int row) {
  display::AdapterDef& def = display::AdapterTable()[display::CurrentAdapter.index];
  const display::VideoMode before = display::CurrentMode;
  display::CurrentMode = def.modeTable[row];
  display::CurrentMode.modeNumber = BuiltInModeNumbers[row];

  store::TextWindowSave screen;
  store::OpenTextWindow(1, 1, 80, 25, "", "", screen);
  if (!display::EnterGraphics(24)) {
    store::WriteLn(store::LastErrorText);
    ui::WaitAnyKey();
  } else {
    const int maxX = display::Graphics.maxX, maxY = display::Graphics.maxY;
    DrawFrame(display::CurrentMode, maxX, maxY);
    DrawGradient(maxX, maxY);
    store::ReadKeyNonZero();
    display::LeaveGraphics();
    if (ReloadTextGlyphsHook) ReloadTextGlyphsHook();
  }
  store::CloseTextWindow(screen);
  display::CurrentMode = before;
}

}  // namespace config
