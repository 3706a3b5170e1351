#include "machine/keyboard.h"

#include "machine/machine.h"

namespace machine {

namespace {
constexpr uint32_t kBda = Memory::kBiosDataArea;
}

KeyboardBios::KeyboardBios(Machine& machine) : machine_(machine) {
  Memory& m = machine_.Mem();
  m.Write16(kBda + kBufferStartPointer, kBufferFirst);
  m.Write16(kBda + kBufferEndPointer, kBufferEnd);
  m.Write16(kBda + kHead, kBufferFirst);
  m.Write16(kBda + kTail, kBufferFirst);
  m.Write8(kBda + kShiftFlags, 0);
  m.Write8(kBda + kShiftFlags2, 0);
  m.Write8(kBda + kKeyboardStatus3, 0x10);  // an enhanced keyboard is installed
  machine_.Interrupts().Set(0x16, [this](Registers& r) { Int16(r); });
}

KeyboardBios::Pointers KeyboardBios::Load() const {
  Memory& m = machine_.Mem();
  Pointers p{m.Read16(kBda + kBufferStartPointer), m.Read16(kBda + kBufferEndPointer),
             m.Read16(kBda + kHead), m.Read16(kBda + kTail)};
  // A start/end pair no BIOS could work with is taken as the standard buffer,
  // so that a stray write there cannot make the BIOS run off into memory.
  if (p.start >= p.end || p.end - p.start < 4 || (p.end - p.start) % 2 != 0 || p.end > 0x3FE) {
    p.start = kBufferFirst;
    p.end = kBufferEnd;
  }
  return p;
}

uint16_t KeyboardBios::Next(const Pointers& p, uint16_t offset) const {
  offset = static_cast<uint16_t>(offset + 2);
  return offset >= p.end ? p.start : offset;
}

uint16_t KeyboardBios::Peek(const Pointers& p) const {
  return machine_.Mem().Read16(kBda + p.head);
}

void KeyboardBios::Drop(const Pointers& p) {
  machine_.Mem().Write16(kBda + kHead, Next(p, p.head));
}

bool KeyboardBios::TypeKey(uint16_t scanAndChar) {
  Pointers p = Load();
  uint16_t next = Next(p, p.tail);
  if (next == p.head) return false;  // full: the PC beeps and drops the key
  machine_.Mem().Write16(kBda + p.tail, scanAndChar);
  machine_.Mem().Write16(kBda + kTail, next);
  return true;
}

void KeyboardBios::SetShiftFlags(uint8_t flags) {
  machine_.Mem().Write8(kBda + kShiftFlags, flags);
}

uint8_t KeyboardBios::ShiftFlags() const { return machine_.Mem().Read8(kBda + kShiftFlags); }

int KeyboardBios::BufferedKeys() const {
  Pointers p = Load();
  int count = 0;
  // Walk rather than subtract, so that pointers a program left odd or
  // outside the buffer still give a finite answer.
  for (uint16_t at = p.head; at != p.tail && count <= (p.end - p.start) / 2; at = Next(p, at)) {
    ++count;
    if (at < p.start || at >= p.end) break;
  }
  return count;
}

bool KeyboardBios::StandardKeyAtHead(uint16_t& key) {
  for (;;) {
    Pointers p = Load();
    if (p.head == p.tail) return false;
    key = Peek(p);
    uint8_t scan = static_cast<uint8_t>(key >> 8);
    uint8_t ch = static_cast<uint8_t>(key);
    if (scan == 0xE0) {
      // Keypad Enter and keypad slash carry E0h as their scan code.
      key = static_cast<uint16_t>((ch == 0x2F ? 0x35 : 0x1C) << 8 | ch);
      return true;
    }
    if (ch == 0xE0 && scan != 0) {
      key = static_cast<uint16_t>(scan << 8);
      return true;
    }
    if (scan > 0x84 || (ch == 0xF0 && scan != 0)) {
      Drop(p);  // F11, F12 and the enhanced-only combinations
      continue;
    }
    return true;
  }
}

void KeyboardBios::Int16(Registers& r) {
  Memory& m = machine_.Mem();
  switch (r.AH()) {
    case 0x00:
    case 0x10: {
      bool extended = r.AH() == 0x10;
      uint16_t key = 0;
      for (;;) {
        if (extended) {
          Pointers p = Load();
          if (p.head != p.tail) {
            key = Peek(p);
            break;
          }
        } else if (StandardKeyAtHead(key)) {
          break;
        }
        machine_.Idle(IdleKind::kKeyWait);
      }
      Drop(Load());
      r.ax = key;
      machine_.PolledForKey(true);
      break;
    }
    case 0x01:
    case 0x11: {
      machine_.Poll();
      uint16_t key = 0;
      bool waiting;
      if (r.AH() == 0x11) {
        Pointers p = Load();
        waiting = p.head != p.tail;
        if (waiting) key = Peek(p);
      } else {
        waiting = StandardKeyAtHead(key);
      }
      r.SetZero(!waiting);
      if (waiting) r.ax = key;
      machine_.PolledForKey(waiting);
      break;
    }
    case 0x02:
      r.SetAL(m.Read8(kBda + kShiftFlags));
      break;
    case 0x12: {
      uint8_t flags2 = m.Read8(kBda + kShiftFlags2);
      uint8_t status3 = m.Read8(kBda + kKeyboardStatus3);
      uint8_t high = static_cast<uint8_t>((flags2 & 0x03) |         // left Ctrl, left Alt
                                          ((status3 & 0x0C)) |      // right Ctrl, right Alt
                                          (flags2 & 0x70) |         // Scroll, Num, Caps held
                                          ((flags2 & 0x04) << 5));  // SysReq held
      r.SetAL(m.Read8(kBda + kShiftFlags));
      r.SetAH(high);
      break;
    }
    case 0x05:
      r.SetAL(TypeKey(r.cx) ? 0 : 1);
      break;
    default:
      break;  // typematic rate and the rest: nothing to set on this machine
  }
}

}  // namespace machine
