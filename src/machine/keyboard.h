// The keyboard BIOS (int 16h) and its key buffer in the BIOS data area.
// The buffer is exactly the PC's: 16 words at 0040:001E-003D, the head
// pointer at 0040:001A and the tail at 0040:001C (offsets from 0040h), the
// buffer's start and end at 0040:0080 and 0040:0082. One slot stays free, so
// 15 keys fit. Programs move the pointers themselves (to trim, peek or stuff
// keys), so every operation reads them from memory.
#pragma once

#include <cstdint>

#include "machine/registers.h"

namespace machine {

class Machine;

class KeyboardBios {
 public:
  // BIOS data area offsets (from segment 0040h).
  static constexpr uint16_t kShiftFlags = 0x17;
  static constexpr uint16_t kShiftFlags2 = 0x18;
  static constexpr uint16_t kHead = 0x1A;
  static constexpr uint16_t kTail = 0x1C;
  static constexpr uint16_t kBufferFirst = 0x1E;
  static constexpr uint16_t kBufferEnd = 0x3E;  // one past the last word
  static constexpr uint16_t kBufferStartPointer = 0x80;
  static constexpr uint16_t kBufferEndPointer = 0x82;
  static constexpr uint16_t kKeyboardStatus3 = 0x96;  // right Ctrl/Alt, enhanced keyboard

  // Shift flag bits at 0040:0017.
  static constexpr uint8_t kRightShift = 0x01;
  static constexpr uint8_t kLeftShift = 0x02;
  static constexpr uint8_t kCtrl = 0x04;
  static constexpr uint8_t kAlt = 0x08;
  static constexpr uint8_t kScrollLock = 0x10;
  static constexpr uint8_t kNumLock = 0x20;
  static constexpr uint8_t kCapsLock = 0x40;
  static constexpr uint8_t kInsert = 0x80;

  // Sets up the buffer pointers and installs int 16h.
  explicit KeyboardBios(Machine& machine);

  // Stores a key (scan code << 8 | character) at the tail, as the keyboard
  // interrupt does; false (key dropped) when the buffer is full.
  bool TypeKey(uint16_t scanAndChar);
  void SetShiftFlags(uint8_t flags);
  uint8_t ShiftFlags() const;
  // Keys waiting in the buffer.
  int BufferedKeys() const;

  void Int16(Registers& regs);

 private:
  struct Pointers {
    uint16_t start, end, head, tail;
  };
  Pointers Load() const;
  uint16_t Next(const Pointers& p, uint16_t offset) const;
  uint16_t Peek(const Pointers& p) const;
  void Drop(const Pointers& p);
  // The next key as function 00h/01h returns it: keys only the enhanced
  // keyboard has are removed, the grey keys' E0h becomes 00h.
  bool StandardKeyAtHead(uint16_t& key);

  Machine& machine_;
};

}  // namespace machine
