// The processor registers an interrupt call passes and returns, as a DOS
// program sees them. 32-bit parts are kept for the few services that use
// them (DPMI call structures); the 16-bit views are what handlers work with.
#pragma once

#include <cstdint>

namespace machine {

struct Registers {
  static constexpr uint16_t kCarryFlag = 0x0001;
  static constexpr uint16_t kZeroFlag = 0x0040;
  static constexpr uint16_t kInterruptFlag = 0x0200;

  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, bp = 0;
  uint16_t ds = 0, es = 0;
  uint16_t flags = kInterruptFlag;

  uint8_t AH() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t AL() const { return static_cast<uint8_t>(ax); }
  uint8_t BH() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t BL() const { return static_cast<uint8_t>(bx); }
  uint8_t CH() const { return static_cast<uint8_t>(cx >> 8); }
  uint8_t CL() const { return static_cast<uint8_t>(cx); }
  uint8_t DH() const { return static_cast<uint8_t>(dx >> 8); }
  uint8_t DL() const { return static_cast<uint8_t>(dx); }

  void SetAH(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void SetAL(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
  void SetBH(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
  void SetBL(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
  void SetCH(uint8_t v) { cx = static_cast<uint16_t>((cx & 0x00FF) | (v << 8)); }
  void SetCL(uint8_t v) { cx = static_cast<uint16_t>((cx & 0xFF00) | v); }
  void SetDH(uint8_t v) { dx = static_cast<uint16_t>((dx & 0x00FF) | (v << 8)); }
  void SetDL(uint8_t v) { dx = static_cast<uint16_t>((dx & 0xFF00) | v); }

  bool Carry() const { return (flags & kCarryFlag) != 0; }
  void SetCarry(bool on) { SetFlag(kCarryFlag, on); }
  bool Zero() const { return (flags & kZeroFlag) != 0; }
  void SetZero(bool on) { SetFlag(kZeroFlag, on); }

 private:
  void SetFlag(uint16_t bit, bool on) {
    flags = static_cast<uint16_t>(on ? (flags | bit) : (flags & ~bit));
  }
};

}  // namespace machine
