// The mouse driver (int 33h). The host moves the mouse in mickeys and
// presses its buttons; the driver keeps the pointer position in the virtual
// screen's coordinates, the motion counters, press and release data, and the
// pointer's show counter, and answers the calls a DOS program makes. Without
// a mouse (MachineConfig::mousePresent false) int 33h changes no register,
// as the empty vector of a PC without a driver, so reset answers AX = 0.
#pragma once

#include <array>
#include <cstdint>

#include "machine/registers.h"

namespace machine {

class Machine;

class MouseDriver {
 public:
  static constexpr int kButtons = 3;  // 0 left, 1 right, 2 middle
  static constexpr int kLeft = 0;
  static constexpr int kRight = 1;

  explicit MouseDriver(Machine& machine);

  bool Present() const { return present_; }

  // Host input.
  void Move(int dxMickeys, int dyMickeys);
  void SetButton(int button, bool down);
  // An absolute pointing device (a terminal reports the cell under the
  // pointer): the pointer goes to (x, y) in the virtual screen's
  // coordinates, within the ranges, and the motion counters count the
  // mickeys that move takes.
  void MoveTo(int x, int y);

  // What the driver knows (for the host and tests).
  int X() const { return x_; }
  int Y() const { return y_; }
  bool PointerShown() const { return showCounter_ >= 0; }
  uint16_t Buttons() const { return buttons_; }

  void Int33(Registers& regs);

 private:
  struct Range {
    int min, max;
  };
  struct ClickData {
    uint16_t count = 0;
    int x = 0, y = 0;
  };
  void Reset();
  void SetRangesForVideoMode();
  void Clamp();

  Machine& machine_;
  bool present_;
  int x_ = 0, y_ = 0;
  Range xRange_{0, 639}, yRange_{0, 199};
  int showCounter_ = -1;
  uint16_t buttons_ = 0;
  std::array<ClickData, kButtons> presses_{}, releases_{};
  int motionX_ = 0, motionY_ = 0;  // mickeys since the last function 0Bh
  int mickeysPer8X_ = 8, mickeysPer8Y_ = 16;
  int remainderX_ = 0, remainderY_ = 0;  // mickeys not yet a whole pixel
  int sensitivityX_ = 50, sensitivityY_ = 50, doubleSpeed_ = 64;
  uint16_t displayPage_ = 0;
};

}  // namespace machine
