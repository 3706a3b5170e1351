#include "store/keyboard.h"

#include "machine/cp437.h"
#include "machine/machine.h"
#include "store/text_screen.h"

namespace store {

ReadKeyProc ReadKeyHook = BiosReadKey;
KeyPressedProc KeyPressedHook = BiosKeyPressed;
bool KeysRecorded = false;
bool KeysPlayed = false;

bool DrawingStopKeyPressed() { return KeysPlayed ? BiosKeyPressed() : KeyPressedHook(); }

namespace {

constexpr uint16_t kHead = 0x1A;
constexpr uint16_t kTail = 0x1C;
constexpr uint16_t kBufferStart = 0x1E;  // 30
constexpr uint16_t kBufferLast = 0x3C;   // 60, the last word of the buffer
constexpr uint16_t kKeyboardStatus3 = 0x96;
constexpr uint8_t kEnhancedKeyboard = 0x10;
constexpr uint8_t kGreyKeyCharacter = 0xE0;

uint8_t pendingScan = 0;

machine::Segment BiosData() { return machine::Machine::Current().RealSegment(0x40); }

// Runs a buffer change with interrupts off, as the keyboard interrupt
// could otherwise change the pointers under it.
template <class F>
auto Guarded(F f) {
  machine::Machine& m = machine::Machine::Current();
  bool wasOn = m.InterruptsEnabled();
  m.DisableInterrupts();
  auto result = f(BiosData());
  if (wasOn) m.EnableInterrupts();
  return result;
}

// With an enhanced keyboard the functions 10h and 11h are used, which hand
// on the keys only that keyboard has (Ctrl-Up, Ctrl-Down, F11, ...); the
// functions 00h and 01h drop them.
bool Enhanced() { return (BiosData().Read8(kKeyboardStatus3) & kEnhancedKeyboard) != 0; }

}  // namespace

void WaitIdle() {
  machine::Registers idle;
  machine::Machine::Current().Intr(0x28, idle);
}

bool BiosKeyPressed() {
  machine::Registers r;
  r.ax = Enhanced() ? 0x1100 : 0x0100;
  machine::Machine::Current().Intr(0x16, r);
  return !r.Zero();
}

uint8_t BiosReadKey() {
  if (pendingScan != 0) {
    uint8_t scan = pendingScan;
    pendingScan = 0;
    return scan;
  }
  machine::Machine& m = machine::Machine::Current();
  while (!BiosKeyPressed()) WaitIdle();
  machine::Registers r;
  const bool enhanced = Enhanced();
  r.ax = enhanced ? 0x1000 : 0x0000;
  m.Intr(0x16, r);
  // Function 10h marks the grey cursor block with E0h where 00h gives 0.
  if (enhanced && r.AL() == kGreyKeyCharacter && r.AH() != 0) r.SetAL(0);
  if (r.AL() == 0) pendingScan = r.AH();
  return r.AL();
}

void TrimKeyBuffer() {
  Guarded([](machine::Segment bda) {
    for (;;) {
      uint16_t head = bda.Read16(kHead), tail = bda.Read16(kTail);
      int keys = ((tail - head + 32) % 32) / 2;
      if (keys <= 1) break;
      tail = static_cast<uint16_t>(tail - 2);
      if (tail < kBufferStart) tail = kBufferLast;
      bda.Write16(kTail, tail);
    }
    return 0;
  });
}

uint16_t PeekKeyCode() {
  return Guarded([](machine::Segment bda) -> uint16_t {
    uint16_t head = bda.Read16(kHead);
    if (head == bda.Read16(kTail)) return 0;
    return bda.Read16(head);
  });
}

void StuffKey(uint16_t code) {
  Guarded([code](machine::Segment bda) {
    uint16_t tail = bda.Read16(kTail);
    uint16_t next = static_cast<uint16_t>(tail + 2);
    if (next > kBufferLast + 1) next = kBufferStart;
    if (next == bda.Read16(kHead)) return 0;  // full: the key is dropped
    bda.Write16(tail, code);
    bda.Write16(kTail, next);
    return 0;
  });
}

void FlushKeys() {
  pendingScan = 0;
  Guarded([](machine::Segment bda) {
    bda.Write16(kHead, bda.Read16(kTail));
    return 0;
  });
}

uint8_t ReadKeyNonZero() {
  uint8_t c;
  do {
    c = ReadKeyHook();
  } while (c == 0);
  return c;
}

void PressKeyText() {
  Write("Weiter mit beliebiger Taste..."_cp437);
  ReadKeyNonZero();
}

void KeyboardStartup() {
  ReadKeyHook = BiosReadKey;
  KeyPressedHook = BiosKeyPressed;
  KeysRecorded = false;
  KeysPlayed = false;
  pendingScan = 0;
}

}  // namespace store
