/*
 * Draws text at the pen in display::Drawing and moves the pen on explicitly after each piece.
 * Wrapped writing places the pen first, which may start a new line or wait for a key and clear the
 * viewport, and draws afterwards. Functions that change the colour put it back with RestoreColour.
 * The blinking cursor and the progress bar work by inverting pixels, and the bar keeps its place
 * in Progress from call to call.
 */
#include "ui/text_output.h"

#include "display/draw_pixel.h"
#include "display/draw_shape.h"
#include "display/draw_state.h"
#include "display/text_draw.h"
#include "machine/cp437.h"
#include "store/keyboard.h"
#include "store/services.h"
#include "ui/dialog.h"

namespace ui {
namespace {

bool SameColour(display::RgbColour a, display::RgbColour b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Inverts one pixel column of text height. A second call at the same place brings back the first
// values, as 255 - (255 - 40) is 40; BlinkCursor relies on this.
void InvertBar(int x, int y) {
  for (int row = y; row < y + CharHeight(); ++row) {
    const display::RgbColour c = display::GetPixelRgb(x, row);
    display::PutPixelRgb(x, row,
                         {static_cast<uint8_t>(255 - c.r), static_cast<uint8_t>(255 - c.g),
                          static_cast<uint8_t>(255 - c.b)});
  }
}

struct ProgressBar {
  int y = 0;
  int drawnTo = 0;
};
ProgressBar Progress;

}  // namespace

void WriteLine(std::string_view text) {
  display::OutTextXY(display::Drawing.x, display::Drawing.y, text);
  // Only y changes, so the next line starts at the same x and not at the viewport's edge.
  display::MoveTo(display::Drawing.x, display::Drawing.y + LineHeight());
}

void WriteOpaque(int x, int y, std::string_view text) {
  const display::RgbColour ink = display::GetRgbColour();
  const uint16_t inkIndex = display::Drawing.colourIndex;
  display::RgbColour background = ink;
  bool found = false;
  const int bottom = ScreenHeight();
  // Looks down the column for the first pixel that differs from the ink. Pixels of the ink's own
  // colour are passed over, since text on them could not be read.
  for (int row = y; row < bottom && !found; ++row) {
    const display::RgbColour c = display::GetPixelRgb(x, row);
    if (!SameColour(c, ink)) background = c, found = true;
  }
  if (!found)
    background = SameColour(ink, {0, 0, 0}) ? display::RgbColour{255, 255, 255}
                                            : display::RgbColour{0, 0, 0};
  display::SetRgbColour(background);
  display::Bar(x, y, x + display::TextWidth(text) - 1, y + CharHeight() - 1);
  RestoreColour(inkIndex, ink);
  display::OutTextXY(x, y, text);
}

void PlacePenForWrapped(int width) {
  const display::Viewport v = display::GetViewSettings();
  if (display::Drawing.x < v.x1) display::MoveTo(v.x1, display::Drawing.y);
  // The pen must be right of the edge for a new line, so a text wider than the viewport does not
  // move down needlessly. With x2 = 639 and the pen at 600, 40 pixels still fit and 41 wrap.
  if (display::Drawing.x + width - 1 > v.x2 && display::Drawing.x > v.x1)
    display::MoveTo(v.x1, display::Drawing.y + LineHeight());
  // With y2 = 479 and 16-pixel characters the page is full from row 448 on, which is where
  // PressAnyKey writes its line.
  if (display::Drawing.y > v.y2 - 2 * CharHeight()) {
    const uint16_t index = display::Drawing.colourIndex;
    const display::RgbColour rgb = display::Drawing.colourRgb;
    PressAnyKey();
    const display::RgbColour below = display::GetPixelRgb(v.x1, v.y1);
    display::SetRgbColour(below);
    display::Bar(v.x1, v.y1, v.x2, v.y2);
    RestoreColour(index, rgb);
    display::MoveTo(v.x1, v.y1);
  }
}

void WriteWrapped(std::string_view text) {
  PlacePenForWrapped(display::TextWidth(text));
  WriteOpaque(display::Drawing.x, display::Drawing.y, text);
  display::MoveTo(display::Drawing.x + display::TextWidth(text), display::Drawing.y);
}

void WriteMessageLine(std::string_view text) {
  WriteWrapped(text);
  display::MoveTo(display::GetViewSettings().x1, display::Drawing.y + LineHeight());
}

void PressAnyKey() {
  static constexpr auto kText = "<Weiter mit beliebiger Taste...>"_cp437;
  const display::Viewport v = display::GetViewSettings();
  const int width = display::TextWidth(kText);
  const int x = (v.x1 + v.x2 + 1 - width) / 2;
  const int y = v.y2 - 2 * CharHeight() + 1;
  WriteOpaque(x, y, kText);
  BlinkCursor(x + width + 1, y);
  // An extended key arrives as 0 and a second code; both are read, so the second cannot answer a
  // later question.
  if (store::ReadKeyHook() == 0) store::ReadKeyHook();
}

void BlinkCursor(int x, int y) {
  bool inverted = false;
  // The clock is counted in half seconds, and the bar flips when that number changes. The waiting
  // key is only tested for, and the caller has to read it.
  int32_t last = store::TimeHundredths() / 50;
  while (!store::KeyPressedHook()) {
    const int32_t now = store::TimeHundredths() / 50;
    if (now != last) {
      last = now;
      InvertBar(x, y);
      inverted = !inverted;
    }
    store::WaitIdle();
  }
  // Restores the pixels if the key came while the bar was inverted.
  if (inverted) InvertBar(x, y);
}

void GraphProgress(int32_t done, int32_t total) {
  const display::Viewport v = display::GetViewSettings();
  // A call with 0 or less starts a new bar at the pen's line. It has to come first, because later
  // calls continue from drawnTo.
  if (done <= 0 || total <= 0) {
    Progress.y = display::Drawing.y;
    Progress.drawnTo = v.x1;
    return;
  }
  const int64_t width = v.x2 - v.x1 + 1;
  // done is capped at total. In a viewport from 0 to 639, 30 of 120 gives 160, so columns 0 to 159
  // are covered.
  const int to = static_cast<int>(v.x1 + std::min<int64_t>(done, total) * width / total);
  for (int x = Progress.drawnTo; x < to; ++x) {
    // Only columns of one colour over the text height are inverted, so text
    // on the line stays readable.
    const display::RgbColour top = display::GetPixelRgb(x, Progress.y);
    bool uniform = true;
    for (int row = Progress.y + 1; row < Progress.y + CharHeight() && uniform; ++row)
      uniform = SameColour(top, display::GetPixelRgb(x, row));
    if (uniform) InvertBar(x, Progress.y);
  }
  // The end never moves back; otherwise columns would be inverted a second time and vanish from
  // the bar.
  Progress.drawnTo = std::max(Progress.drawnTo, to);
}

namespace {
void ShowWhiteOnBlack(std::string_view text) {
  const uint16_t index = display::Drawing.colourIndex;
  const display::RgbColour rgb = display::Drawing.colourRgb;
  // White is set before the pen is placed because a page break writes its key line in the current
  // colour.
  display::SetRgbColour({255, 255, 255});
  PlacePenForWrapped(display::TextWidth(text));
  display::SetRgbColour({0, 0, 0});
  const int x = display::Drawing.x, y = display::Drawing.y;
  display::Bar(x, y, x + display::TextWidth(text) - 1, y + CharHeight() - 1);
  display::SetRgbColour({255, 255, 255});
  display::OutTextXY(x, y, text);
  display::MoveTo(x + display::TextWidth(text), y);
  RestoreColour(index, rgb);
}
}  // namespace

void GraphShowText(std::string_view text) { ShowWhiteOnBlack(text); }

void GraphShowLine(std::string_view text) {
  ShowWhiteOnBlack(text);
  display::MoveTo(display::GetViewSettings().x1, display::Drawing.y + LineHeight());
}

}  // namespace ui
