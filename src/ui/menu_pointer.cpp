/*
 * Draws a software mouse pointer on the graphics screen and moves it by the motion the mouse
 * driver reports through interrupt 0x33. The functions share one record, Pointer, whose buffer
 * channel holds the screen pixels under the arrow while it is drawn. MenuPointerOn opens that
 * channel and draws, MenuPointerPoll erases, moves and redraws, and MenuPointerOff restores the
 * screen and gives the mouse back. Code that paints under the pointer must bracket its output with
 * MenuPointerHide and MenuPointerShow, or a later erase puts old pixels over the new ones.
 */
#include "ui/menu_pointer.h"

#include <algorithm>
#include <vector>

#include "display/draw_area.h"
#include "display/draw_shape.h"
#include "display/draw_state.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/mouse_keys.h"
#include "ui/buffer_channel.h"
#include "ui/dialog.h"

namespace ui {

bool DialogMouseEnabled = true;

const int16_t kArrowPointer[16] = {0, 0, 39, 39, 23, 39, 35, 65, 23, 70, 13, 44, 0, 56, 0, 0};

namespace {

// While drawn is true the channel holds the pixels under the pointer, so position and size must
// not change until Erase has run.
struct PointerState {
  bool on = false;
  bool emulationSuspended = false;
  int x = 0, y = 0;
  int width = 0, height = 0;  // the pointer's box
  std::vector<int16_t> shape;
  int channel = -1;
  bool drawn = false;
};

PointerState Pointer;

machine::Registers Mouse(uint16_t function) {
  machine::Registers regs;
  regs.ax = function;
  machine::Machine::Current().Intr(0x33, regs);
  return regs;
}

// Cut at the screen edge: with x 635, width 10 and a 640-pixel screen the result is 639. Draw and
// Erase must get the same rectangle from these two.
int Right() { return std::min(Pointer.x + Pointer.width, ScreenWidth() - 1); }
int Bottom() { return std::min(Pointer.y + Pointer.height, ScreenHeight() - 1); }

void Draw() {
  const display::Viewport view = display::GetViewSettings();
  const uint16_t index = display::Drawing.colourIndex;
  const display::RgbColour rgb = display::Drawing.colourRgb;
  // Pointer coordinates count from the screen corner, so the caller's viewport is set aside here
  // and put back at the end, as is the drawing colour.
  display::SetViewPort(0, 0, ScreenWidth() - 1, ScreenHeight() - 1, true);
  store::Channels[Pointer.channel].ChannelSeek(0);
  display::SaveArea(Pointer.channel, Pointer.x, Pointer.y, Right(), Bottom());
  std::vector<int16_t> moved(Pointer.shape);
  for (size_t i = 0; i < moved.size(); i += 2) {
    moved[i] = static_cast<int16_t>(moved[i] + Pointer.x);
    moved[i + 1] = static_cast<int16_t>(moved[i + 1] + Pointer.y);
  }
  display::SetRgbColour({255, 255, 255});
  display::FillPolygon(static_cast<int>(moved.size() / 2), moved.data());
  display::SetRgbColour({0, 0, 0});
  // No closing line is drawn, so a design has to end on its first point, as kArrowPointer does
  // with 0, 0.
  for (size_t i = 2; i < moved.size(); i += 2)
    display::Line(moved[i - 2], moved[i - 1], moved[i], moved[i + 1]);
  Pointer.drawn = true;
  display::SetViewPort(view.x1, view.y1, view.x2, view.y2, view.clip);
  RestoreColour(index, rgb);
}

void Erase() {
  if (!Pointer.drawn) return;
  const display::Viewport view = display::GetViewSettings();
  display::SetViewPort(0, 0, ScreenWidth() - 1, ScreenHeight() - 1, true);
  store::Channels[Pointer.channel].ChannelSeek(0);
  display::RestoreArea(Pointer.channel, Pointer.x, Pointer.y, Right(), Bottom());
  display::SetViewPort(view.x1, view.y1, view.x2, view.y2, view.clip);
  Pointer.drawn = false;
}

}  // namespace

bool MenuPointerShown() { return Pointer.on; }
void MenuPointerHide() { Erase(); }
void MenuPointerShow() {
  if (Pointer.on && !Pointer.drawn) Draw();
}

bool MenuPointerOn(const int16_t* points, int pointCount, int sizePercent, uint8_t /*vector*/) {
  if (Pointer.on || !DialogMouseEnabled || store::NoMouse) return false;
  Pointer.emulationSuspended = false;
  if (store::MouseActive()) {
    store::MouseSuspend();
    // Remembered so that MenuPointerOff resumes the emulation instead of calling the driver.
    Pointer.emulationSuspended = true;
  } else if (Mouse(0x0000).ax == 0) {
    return false;
  }
  if (!OpenBufferChannel(Pointer.channel)) {
    if (Pointer.emulationSuspended) store::MouseResume();
    return false;
  }
  // The design is 40 pixels wide; scaled to a share of the screen width.
  const int targetWidth = std::max(
      1, (ScreenWidth() <= 401 ? ScreenWidth() / 35 : ScreenWidth() / 58) * sizePercent / 100);
  // On a 640-pixel screen at 100 percent, targetWidth is 640 / 58 = 11, and the design point 35,
  // 65 becomes 9, 17.
  Pointer.shape.assign(points, points + 2 * pointCount);
  int maxX = 0, maxY = 0;
  for (int i = 0; i < pointCount; ++i) {
    Pointer.shape[2 * i] = static_cast<int16_t>(points[2 * i] * targetWidth / 40);
    Pointer.shape[2 * i + 1] = static_cast<int16_t>(points[2 * i + 1] * targetWidth / 40);
    maxX = std::max<int>(maxX, Pointer.shape[2 * i]);
    maxY = std::max<int>(maxY, Pointer.shape[2 * i + 1]);
  }
  Pointer.width = maxX;
  Pointer.height = maxY;
  // The position survives from the previous menu and may lie outside a screen that is now smaller.
  Pointer.x = std::min(Pointer.x, ScreenWidth() - 1);
  Pointer.y = std::min(Pointer.y, ScreenHeight() - 1);
  Mouse(0x000B);  // forget motion so far
  Pointer.on = true;
  Draw();
  return true;
}

void MenuPointerOff() {
  if (!Pointer.on) return;
  // Must come before the channel is closed, because the saved pixels are in it.
  Erase();
  CloseBufferChannel(Pointer.channel);
  Pointer.channel = -1;
  if (Pointer.emulationSuspended) {
    store::MouseResume();
  } else {
    Mouse(0x0002);
  }
  Pointer.on = false;
}

// Motion redraws the pointer even after MenuPointerHide, so don't poll between hiding and showing.
uint16_t MenuPointerPoll(int& x, int& y) {
  if (!Pointer.on) {
    x = y = -1;
    return 0;
  }
  const machine::Registers motion = Mouse(0x000B);
  // The counts are signed 16-bit values: 0xFFFB means 5 to the left or up.
  const int dx = static_cast<int16_t>(motion.cx), dy = static_cast<int16_t>(motion.dx);
  if (dx != 0 || dy != 0) {
    Erase();
    Pointer.x = std::clamp(Pointer.x + dx, 0, ScreenWidth() - 1);
    Pointer.y = std::clamp(Pointer.y + dy, 0, ScreenHeight() - 1);
    Draw();
  }
  x = Pointer.x;
  y = Pointer.y;
  return Mouse(0x0003).bx;
}

void MenuPointerPosition(int& x, int& y) {
  x = Pointer.x;
  y = Pointer.y;
}

// Drops the state without erasing or closing a channel, so it belongs before the first
// MenuPointerOn.
void MenuPointerStartup() { Pointer = PointerState{}; }

}  // namespace ui
