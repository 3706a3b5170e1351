/*
 * Draws dashed cross hairs and rectangle outlines by inverting screen pixels, and turns key
 * presses into cursor moves and view scrolling. CrossHair and FrameMark each use a local XorPen
 * that remembers the pixels it changed, so the marks can be taken back exactly after a key press.
 * TrackCursor draws nothing: it updates the caller's cursor, source origin and shift, and reports
 * through scrolled that the view has moved.
 */
#include "ui/frame_marks.h"

#include <algorithm>
#include <vector>

#include "display/draw_pixel.h"
#include "display/graphics.h"
#include "display/screen_state.h"
#include "machine/machine.h"
#include "store/keyboard.h"
#include "store/scan_codes.h"

namespace ui {
namespace {

namespace scan = store::scan;

struct SavedPixel {
  int x, y;
  uint16_t index;
  display::RgbColour rgb;
};

// Inverts pixels with the two dash masks and keeps what was there.
class XorPen {
 public:
  XorPen() {
    const int screen = display::Screen.screenBits;
    trueColour_ = screen > 8;
    const int bits = std::min({screen, static_cast<int>(display::Screen.imageBits), 8});
    mask1_ = 0x5F;
    // The second mask differs from the first in the top bit of the smaller pixel depth, at most 8
    // bits: 8 bits give 0x5F ^ 0x80 = 0xDF, 4 bits give 0x5F ^ 0x08 = 0x57.
    mask2_ = static_cast<uint16_t>(mask1_ ^ (1u << (std::max(bits, 1) - 1)));
  }

  void Mark(int x, int y, int distance) {
    if (!display::OnScreen(x, y)) return;
    // Bit 2 of the distance switches masks every four pixels: 0 to 3 take the second mask, 4 to 7
    // the first. This makes the dashes.
    const bool first = (distance & 4) != 0;
    SavedPixel p{x, y, 0, {}};
    if (trueColour_) {
      p.rgb = display::ReadPixelRgb(x, y);
      const uint8_t m = first ? 0xFF : 0x7F;
      display::WritePixelRgb(x, y,
                             {static_cast<uint8_t>(p.rgb.r ^ m), static_cast<uint8_t>(p.rgb.g ^ m),
                              static_cast<uint8_t>(p.rgb.b ^ m)});
    } else {
      p.index = display::ReadPixelIndex(x, y);
      const uint16_t m = first ? mask1_ : mask2_;
      display::WritePixelIndex(x, y,
                               static_cast<uint16_t>((p.index ^ m) & display::Screen.colourMask));
    }
    saved_.push_back(p);
  }

  void Restore() {
    // Going backwards means that a pixel marked twice would end with the value saved first, which
    // is the original one.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (trueColour_) {
        display::WritePixelRgb(it->x, it->y, it->rgb);
      } else {
        display::WritePixelIndex(it->x, it->y, it->index);
      }
    }
    saved_.clear();
  }

 private:
  bool trueColour_ = false;
  uint16_t mask1_ = 0x5F, mask2_ = 0;
  std::vector<SavedPixel> saved_;
};

// The key is only detected, not read, so it stays available to whoever reads the keyboard next.
void WaitForKey() {
  while (!store::KeyPressedHook()) store::WaitIdle();
}

bool ShiftHeld() {
  machine::Registers regs;
  // BIOS interrupt 16h, function 2, returns the shift flags in AL; bits 0 and 1 are the right and
  // left Shift keys.
  regs.ax = 0x0200;
  machine::Machine::Current().Intr(0x16, regs);
  return (regs.ax & 0x03) != 0;
}

}  // namespace

void CrossHair(int x, int y, int left, int top, int right, int bottom, int step,
               bool waitAndRestore) {
  step = std::max(step, 1);
  XorPen pen;
  const int reach = std::max({x - left, right - x, y - top, bottom - y});
  int steps = 0;
  for (int d = 0; d <= reach; d += step) {
    if (x - d >= left) pen.Mark(x - d, y, d);
    if (d > 0 && x + d <= right) pen.Mark(x + d, y, d);
    if (d > 0 && y - d >= top) pen.Mark(x, y - d, d);
    if (d > 0 && y + d <= bottom) pen.Mark(x, y + d, d);
    // A waiting key ends the drawing early, tested on every 16th step. Restore still works,
    // because it covers just the pixels marked so far.
    if (++steps % 16 == 0 && store::KeyPressedHook()) break;
  }
  if (waitAndRestore) {
    WaitForKey();
    pen.Restore();
  }
}

void FrameMark(int x1, int y1, int x2, int y2, int step, bool waitAndRestore) {
  step = std::max(step, 1);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The clamps bound the number of steps. An edge left of or above the screen is held at -1, where
  // Mark skips it; a right or bottom edge beyond the screen moves to the last column or row.
  x1 = std::max(x1, -1);
  y1 = std::max(y1, -1);
  x2 = std::min<int>(std::max(x2, -1), display::Graphics.maxX);
  y2 = std::min<int>(std::max(y2, -1), display::Graphics.maxY);
  XorPen pen;
  const int reach = std::max(x2 - x1, y2 - y1);
  int steps = 0;
  for (int d = 0; d <= reach; d += step) {
    // The top runs rightwards while the bottom runs leftwards. The corners belong to these two
    // edges, so the sides below leave them out; inverting a pixel twice would spoil the mark.
    if (x1 + d <= x2) {
      pen.Mark(x1 + d, y1, d);
      if (y2 != y1) pen.Mark(x2 - d, y2, d);
    }
    if (d > 0 && y1 + d < y2) {
      pen.Mark(x1, y1 + d, d);
      if (x2 != x1) pen.Mark(x2, y2 - d, d);
    }
    if (++steps % 16 == 0 && store::KeyPressedHook()) break;
  }
  if (waitAndRestore) {
    WaitForKey();
    pen.Restore();
  }
}

void TrackCursor(int& x, int& y, int left, int top, int right, int bottom, int32_t imageWidth,
                 int32_t imageHeight, int32_t& sourceLeft, int32_t& sourceTop, int32_t sourceWidth,
                 int32_t sourceHeight, int32_t& shiftX, int32_t& shiftY, uint8_t& key,
                 bool& scrolled) {
  key = 0;
  scrolled = false;
  // About a quarter of the view, in multiples of 8: a width of 640 gives 160, 100 gives 24, and
  // below 32 the step is 0, so nothing scrolls.
  const int32_t columnStep = std::max<int32_t>(sourceWidth / 32 * 8, 0);
  const int32_t rowStep = std::max<int32_t>(sourceHeight / 32 * 8, 0);
  // Scrolls the view by up to `amount` image pixels towards `direction` and
  // moves the cursor back on the screen by the scrolled amount.
  auto scroll = [&](int32_t& origin, int32_t limit, int32_t size, int32_t stepSize, int direction,
                    int& cursor, int screenSpan, int32_t& shift) {
    int32_t moved = direction < 0 ? std::min(stepSize, origin)
                                  : std::min(stepSize, std::max<int32_t>(0, limit - size - origin));
    if (moved <= 0) return;
    origin += direction * moved;
    shift += direction * moved;
    // Converts image pixels to screen pixels: 160 scrolled in a view 640 wide shown on 320 columns
    // moves the cursor by 80.
    cursor -= static_cast<int>(direction * moved * screenSpan / std::max<int32_t>(size, 1));
    scrolled = true;
  };
  // Handles the keys already waiting and returns when there are none; key then holds the last one
  // used, or 0. Enter and Esc return at once and leave later keys unread.
  while (store::KeyPressedHook()) {
    const uint8_t k = store::ReadKeyNonZero();
    const int step = ShiftHeld() ? 8 : 1;
    int nx = x, ny = y;
    switch (k) {
      case store::chr::kEnter:
      case store::chr::kEsc:
        key = k;
        return;
      case scan::kHome:
        nx = left;
        break;
      case scan::kEnd:
        nx = right;
        break;
      case scan::kPgUp:
        ny = top;
        break;
      case scan::kPgDn:
        ny = bottom;
        break;
      case scan::kLeft:
        nx = x - step;
        break;
      case scan::kRight:
        nx = x + step;
        break;
      case scan::kUp:
        ny = y - step;
        break;
      case scan::kDown:
        ny = y + step;
        break;
      default:
        continue;
    }
    // Home, End, PgUp and PgDn land exactly on an edge, so only an arrow step past it scrolls.
    if (nx < left)
      scroll(sourceLeft, imageWidth, sourceWidth, columnStep, -1, nx, right - left + 1, shiftX);
    if (nx > right)
      scroll(sourceLeft, imageWidth, sourceWidth, columnStep, 1, nx, right - left + 1, shiftX);
    if (ny < top)
      scroll(sourceTop, imageHeight, sourceHeight, rowStep, -1, ny, bottom - top + 1, shiftY);
    if (ny > bottom)
      scroll(sourceTop, imageHeight, sourceHeight, rowStep, 1, ny, bottom - top + 1, shiftY);
    x = std::clamp(nx, left, right);
    y = std::clamp(ny, top, bottom);
    key = k;
  }
}

}  // namespace ui
