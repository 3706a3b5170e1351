/*
 * Keeps the state of a mouse and answers int 33h from it. Move, MoveTo and SetButton change the
 * position, motion counters and click records, and Int33 reads them out, clearing click counts and
 * motion as it reports them. Position calls and range changes end in Clamp, which holds the
 * pointer inside the current ranges. Calls that read position or motion poll the machine first, so
 * that the host gets a turn before the answer is made.
 */
#include "machine/mouse.h"

#include <algorithm>
#include <utility>

#include "machine/machine.h"

namespace machine {

MouseDriver::MouseDriver(Machine& machine)
    : machine_(machine), present_(machine.Config().mousePresent) {
  Reset();
  // Installed even when no mouse is present, since calling an unset vector is a fault.
  machine_.Interrupts().Set(0x33, [this](Registers& r) { Int33(r); });
}

void MouseDriver::SetRangesForVideoMode() {
  // The driver's virtual screen: 640 columns in every standard mode (320-pixel
  // modes count double), rows as the mode has them; text modes 8 per row.
  uint8_t mode = machine_.Mem().Read8(Memory::kBiosDataArea + 0x49) & 0x7F;
  int height;
  switch (mode) {
    case 0x0F:
    case 0x10:
      height = 350;
      break;
    case 0x11:
    case 0x12:
      height = 480;
      break;
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x0D:
    case 0x0E:
    case 0x13:
      height = 200;
      break;
    default:
      if (mode <= 0x07) {
        // The byte holds the row count less one: 49 means 50 rows and a height of 400. Anything
        // below 25 rows is taken as 25.
        int rows = machine_.Mem().Read8(Memory::kBiosDataArea + 0x84) + 1;
        height = 8 * (rows >= 25 ? rows : 25);
      } else {
        height = 480;
      }
  }
  xRange_ = {0, 639};
  yRange_ = {0, height - 1};
}

void MouseDriver::Reset() {
  SetRangesForVideoMode();
  // The maximum is inclusive, so 639 gives 320 and 199 gives 100. The button state is left alone:
  // a button held during a reset still reads as held.
  x_ = (xRange_.max + 1) / 2;
  y_ = (yRange_.max + 1) / 2;
  showCounter_ = -1;
  presses_ = {};
  releases_ = {};
  motionX_ = motionY_ = 0;
  remainderX_ = remainderY_ = 0;
  // One mickey per pixel across, two per pixel down.
  mickeysPer8X_ = 8;
  mickeysPer8Y_ = 16;
  displayPage_ = 0;
}

void MouseDriver::Clamp() {
  x_ = std::clamp(x_, xRange_.min, xRange_.max);
  y_ = std::clamp(y_, yRange_.min, yRange_.max);
}

void MouseDriver::Move(int dxMickeys, int dyMickeys) {
  motionX_ += dxMickeys;
  motionY_ += dyMickeys;
  // Remainders are kept in eighths of a mickey so that slow movement is not lost. With 16 mickeys
  // per 8 pixels, 3 mickeys give 24: one pixel, 8 left over. One more mickey makes 16 and moves
  // the next pixel. Division and remainder both truncate toward zero, so leftward and upward
  // movement works alike.
  remainderX_ += dxMickeys * 8;
  remainderY_ += dyMickeys * 8;
  x_ += remainderX_ / mickeysPer8X_;
  y_ += remainderY_ / mickeysPer8Y_;
  remainderX_ %= mickeysPer8X_;
  remainderY_ %= mickeysPer8Y_;
  Clamp();
}

void MouseDriver::MoveTo(int x, int y) {
  const int oldX = x_, oldY = y_;
  x_ = x;
  y_ = y;
  Clamp();
  // Turns the distance after clamping back into mickeys, so a program that reads only motion
  // follows too: 10 pixels down at 16 per 8 count as 20.
  motionX_ += (x_ - oldX) * mickeysPer8X_ / 8;
  motionY_ += (y_ - oldY) * mickeysPer8Y_ / 8;
  remainderX_ = remainderY_ = 0;
}

void MouseDriver::SetButton(int button, bool down) {
  if (button < 0 || button >= kButtons) return;
  uint16_t bit = static_cast<uint16_t>(1u << button);
  // A repeated report of the same state is no new click and must not raise the count.
  if (((buttons_ & bit) != 0) == down) return;
  buttons_ = static_cast<uint16_t>(down ? (buttons_ | bit) : (buttons_ & ~bit));
  ClickData& data = down ? presses_[button] : releases_[button];
  ++data.count;
  data.x = x_;
  data.y = y_;
}

void MouseDriver::Int33(Registers& r) {
  // The registers stay as they were, so a reset call gets its AX of 0 back, which means no driver.
  if (!present_) return;
  auto reportClicks = [&](std::array<ClickData, kButtons>& table) {
    int button = r.bx;
    r.ax = buttons_;
    if (button < 0 || button >= kButtons) {
      r.bx = r.cx = r.dx = 0;
      return;
    }
    ClickData& data = table[button];
    r.bx = data.count;
    r.cx = static_cast<uint16_t>(data.x);
    r.dx = static_cast<uint16_t>(data.y);
    // Only the count is cleared; the position of the last click stays for later calls.
    data.count = 0;
  };
  auto setRange = [&](Range& range) {
    // The limits are signed and may come in either order: CX=500, DX=100 gives 100 to 500.
    int a = static_cast<int16_t>(r.cx), b = static_cast<int16_t>(r.dx);
    range = {std::min(a, b), std::max(a, b)};
    Clamp();
  };
  switch (r.ax) {
    case 0x0000:  // reset and status
    case 0x0021:  // software reset
      Reset();
      r.ax = 0xFFFF;
      r.bx = 2;
      break;
    case 0x0001:
      // Shows never lift the counter above 0, but hides add up: after a reset and one hide it is
      // -2, so two shows are needed to reach 0.
      if (showCounter_ < 0) ++showCounter_;
      break;
    case 0x0002:
      --showCounter_;
      break;
    case 0x0003:
      machine_.Poll();
      r.bx = buttons_;
      r.cx = static_cast<uint16_t>(x_);
      r.dx = static_cast<uint16_t>(y_);
      break;
    case 0x0004:
      // Unlike MoveTo, this leaves the motion counters alone, as the mouse itself has not moved.
      x_ = static_cast<int16_t>(r.cx);
      y_ = static_cast<int16_t>(r.dx);
      Clamp();
      break;
    case 0x0005:
      reportClicks(presses_);
      break;
    case 0x0006:
      reportClicks(releases_);
      break;
    case 0x0007:
      setRange(xRange_);
      break;
    case 0x0008:
      setRange(yRange_);
      break;
    case 0x000B:
      machine_.Poll();
      // Negative motion goes out as two's complement, -5 as FFFBh, and clearing makes the next
      // call report only newer movement.
      r.cx = static_cast<uint16_t>(motionX_);
      r.dx = static_cast<uint16_t>(motionY_);
      motionX_ = motionY_ = 0;
      break;
    case 0x000F:
      // Mickeys per 8 pixels; 0 would divide by zero, real drivers ignore it.
      if (r.cx != 0) mickeysPer8X_ = std::min<int>(r.cx, 0x7FFF);
      if (r.dx != 0) mickeysPer8Y_ = std::min<int>(r.dx, 0x7FFF);
      break;
    case 0x0013:
      doubleSpeed_ = r.dx;
      break;
    case 0x0015:
      r.bx = 64;  // bytes a state save needs
      break;
    case 0x001A:
      // Stored for function 1Bh to return; Move scales by the mickey ratios alone.
      sensitivityX_ = r.bx;
      sensitivityY_ = r.cx;
      doubleSpeed_ = r.dx;
      break;
    case 0x001B:
      r.bx = static_cast<uint16_t>(sensitivityX_);
      r.cx = static_cast<uint16_t>(sensitivityY_);
      r.dx = static_cast<uint16_t>(doubleSpeed_);
      break;
    case 0x001D:
      displayPage_ = r.bx;
      break;
    case 0x001E:
      r.bx = displayPage_;
      break;
    case 0x0024:
      r.bx = 0x0626;  // driver version 6.26
      r.cx = 0x0400;  // PS/2 mouse, no IRQ to report
      break;
    case 0x0026:
      r.bx = 0;
      r.cx = static_cast<uint16_t>(xRange_.max);
      r.dx = static_cast<uint16_t>(yRange_.max);
      break;
    default:
      // Pointer shapes (09h, 0Ah), exclusion areas (10h), light pen and the
      // rest change nothing a program can read back here.
      break;
  }
}

}  // namespace machine
