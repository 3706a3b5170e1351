/*
 * Turns mouse motion and buttons into keystrokes by sitting in front of the BIOS keyboard
 * interrupt 16h. MouseStart resets the driver and installs KeyboardHook; from then on a keyboard
 * request first runs PollMouse, which reads the mouse through interrupt 33h and queues keys with
 * StuffKey, and then goes on to the previous handler. The record `mouse` carries motion from poll
 * to poll, along with the saved vector and the exit routine's id that MouseStop needs to undo the
 * start.
 */
#include "store/mouse_keys.h"

#include <cstdlib>

#include "machine/cp437.h"
#include "machine/machine.h"
#include "store/keyboard.h"
#include "store/text_screen.h"

namespace store {

bool NoMouse = false;

namespace {

constexpr uint16_t kKeyRight = 0x4D00, kKeyLeft = 0x4B00, kKeyDown = 0x5000, kKeyUp = 0x4800;
constexpr uint16_t kKeyHome = 0x4700, kKeyEnd = 0x4F00, kKeyPgUp = 0x4900, kKeyPgDn = 0x5100;
constexpr uint16_t kKeyEnter = 0x1C0D, kKeyEsc = 0x011B;
constexpr int kLeft = 1, kRight = 2, kBoth = 3;

struct MouseEmulation {
  bool active = false;
  bool enabled = false;
  bool polling = false;  // the re-entry guard
  // Motion not yet turned into keys; slow movement adds up here over several polls.
  int sumX = 0;
  int sumY = 0;
  machine::InterruptVector previous;
  machine::InterruptVector ours;
  machine::ExitChain::Id exitId = 0;
};

MouseEmulation mouse;

using machine::Pc;

int Buttons() {
  machine::Registers r;
  r.ax = 0x0003;
  Pc().Intr(0x33, r);
  return r.bx & kBoth;
}

// The driver counts since the last call, so a reading is used up once taken. The cast restores the
// sign: 0xFFFF becomes -1.
void Motion(int& dx, int& dy) {
  machine::Registers r;
  r.ax = 0x000B;
  Pc().Intr(0x33, r);
  dx = static_cast<int16_t>(r.cx);
  dy = static_cast<int16_t>(r.dx);
}

// Waits while the buttons stay as `held` says and returns the state that
// ended the wait.
template <class Held>
int WaitButtons(Held held) {
  int b;
  while (held(b = Buttons())) WaitIdle();
  return b;
}

void Stuff(uint16_t key, int count) {
  for (int i = 0; i < count; ++i) StuffKey(key);
}

void PollMouse() {
  // An int 16h raised while a poll runs comes back here through the hook; the nested call must
  // leave the sums alone.
  if (mouse.polling) return;
  mouse.polling = true;
  int buttons = Buttons();
  int dx, dy;
  Motion(dx, dy);
  mouse.sumX += dx;
  mouse.sumY += dy;
  if (buttons != kBoth) {
    if (std::abs(mouse.sumX) >= kMouseUnitsPerColumnKey) {
      // Drift below one key on the other axis is dropped, so a sideways stroke stays sideways.
      // With sumX 100 and sumY 20, two kKeyRight are queued (100 / 48), the remaining 4 units are
      // lost and sumY becomes 0.
      if (std::abs(mouse.sumY) < kMouseUnitsPerRowKey) mouse.sumY = 0;
      Stuff(mouse.sumX > 0 ? kKeyRight : kKeyLeft, std::abs(mouse.sumX) / kMouseUnitsPerColumnKey);
      mouse.sumX = 0;
    }
    if (std::abs(mouse.sumY) >= kMouseUnitsPerRowKey) {
      if (std::abs(mouse.sumX) < kMouseUnitsPerColumnKey) mouse.sumX = 0;
      Stuff(mouse.sumY > 0 ? kKeyDown : kKeyUp, std::abs(mouse.sumY) / kMouseUnitsPerRowKey);
      mouse.sumY = 0;
    }
    if (buttons == kLeft) {
      // Enter comes on full release. If the right button joins in, the wait ends with 3, no key is
      // sent and the next poll can treat it as both buttons.
      if (WaitButtons([](int b) { return b == kLeft; }) == 0) StuffKey(kKeyEnter);
    } else if (buttons == kRight) {
      if (WaitButtons([](int b) { return b == kLeft || b == kRight; }) == 0) StuffKey(kKeyEsc);
    }
  } else {
    if (std::abs(mouse.sumX) >= kMouseUnitsPerColumnKey) {
      // One key per poll, however far the mouse moved.
      StuffKey(mouse.sumX <= 0 ? kKeyHome : kKeyEnd);
      mouse.sumX = 0;
    }
    if (std::abs(mouse.sumY) >= kMouseUnitsPerRowKey) {
      StuffKey(mouse.sumY <= 0 ? kKeyPgUp : kKeyPgDn);
      mouse.sumY = 0;
    }
  }
  mouse.polling = false;
}

void KeyboardHook(machine::Registers& regs) {
  // A local copy keeps the handler callable below even if `mouse` is reset during the poll.
  machine::InterruptVector previous = mouse.previous;
  if (!mouse.enabled || !previous) {
    if (previous) (*previous)(regs);
    return;
  }
  if (regs.AH() == 0x00 || regs.AH() == 0x10) {
    // The wait for a key happens here, so that the mouse is polled while
    // the program waits.
    uint8_t check = regs.AH() == 0x00 ? 0x01 : 0x11;
    for (;;) {
      machine::Registers probe;
      probe.SetAH(check);
      // This enters KeyboardHook again with a status function, which skips the wait but polls the
      // mouse.
      Pc().Intr(0x16, probe);
      if (!probe.Zero()) break;
      WaitIdle();
    }
  }
  PollMouse();
  (*previous)(regs);
}

}  // namespace

bool MouseStart() {
  if (mouse.active || NoMouse) return mouse.active;
  machine::Machine& m = Pc();
  machine::Registers r;
  r.ax = 0x0000;
  m.Intr(0x33, r);
  // Without a driver AX does not come back as FFFFh; nothing has been hooked yet.
  if (r.ax != 0xFFFF) return false;
  mouse.sumX = mouse.sumY = 0;
  mouse.polling = false;
  mouse.previous = m.Interrupts().Get(0x16);
  mouse.ours = m.Interrupts().Set(0x16, KeyboardHook);
  mouse.active = true;
  mouse.enabled = true;
  mouse.exitId = m.Exits().Push([] { MouseStop(); });
  return true;
}

// The hook stays installed and merely passes requests through.
void MouseSuspend() { mouse.enabled = false; }
void MouseResume() { mouse.enabled = mouse.active; }
bool MouseActive() { return mouse.active; }

void MouseKeysStartup() { mouse = MouseEmulation{}; }

void MouseStop() {
  if (!mouse.active) return;
  machine::Machine& m = Pc();
  // An id missing from the chain is taken to mean that the chain itself is running this routine,
  // so the order check is skipped.
  bool fromExitChain = !m.Exits().Contains(mouse.exitId);
  if (!fromExitChain && m.Exits().Top() != mouse.exitId) {
    // Another unit left its exit routine in front of ours.
    Write("Interner Fehler!\a\a\a"_cp437);
  }
  m.Exits().Remove(mouse.exitId);
  m.Interrupts().Set(0x16, mouse.previous);
  machine::Registers r;
  // Function 2 hides the mouse pointer.
  r.ax = 0x0002;
  m.Intr(0x33, r);
  mouse = MouseEmulation{};
}

}  // namespace store
