/*
 * Turns a 64 KB bank number into the register writes or BIOS calls of each kind of graphics chip.
 * BankSwitchFor gives the adapter table its routine, and SetBank calls the current adapter's one
 * and records the bank in Screen.currentBank. Calling a chip routine directly leaves that record
 * unchanged.
 */
#include "display/bank_switch.h"

#include "display/adapter_routines.h"
#include "display/adapters.h"
#include "display/screen_state.h"
#include "display/vga_registers.h"
#include "machine/machine.h"

namespace display {
namespace {

// Bank registers behind the index ports.
constexpr uint8_t kVideoSevenBankBit0 = 0xF9;
constexpr uint8_t kVideoSevenBankHigh = 0xF6;
constexpr uint8_t kAtiBankRegister = 0xB2;
constexpr uint8_t kTridentBankRegister = 0x0E;
constexpr uint8_t kParadiseLock = 0x0F;
constexpr uint8_t kParadiseUnlockValue = 0x05;
constexpr uint8_t kParadiseBank = 0x09;

// Starts as kNoBank so that the first switch is not mistaken for a repeated one.
uint16_t videoSevenBank = kNoBank;

using machine::Pc;

// Leaves the index selected; the data port is the one after the index port.
uint8_t ReadIndexed(uint16_t indexPort, uint8_t index) {
  Pc().Out(indexPort, index);
  return Pc().In(static_cast<uint16_t>(indexPort + 1));
}

}  // namespace

// The bank is recorded even when the adapter has no switch routine.
void SetBank(uint16_t bank) {
  if (CurrentAdapter.def.bankSwitch) CurrentAdapter.def.bankSwitch(bank);
  Screen.currentBank = bank;
}

void BankNone(uint16_t) {}

// Bank 2 gives 52h. A bank above 7 would spill into the read field.
void BankEt3000(uint16_t b) {
  // Write segment in bits 2-0, read segment in bits 5-3, 64 KB segments.
  Pc().Out(vga::kTsengSegmentSelect, static_cast<uint8_t>(b | (b << 3) | 0x40));
}

void BankEt4000(uint16_t b) {
  // Write bank in the low nibble, read bank in the high one.
  Pc().Out(vga::kTsengSegmentSelect, static_cast<uint8_t>(b | (b << 4)));
}

// Multiplying by 11h copies a value into the write and the read nibble. Bank 12h puts 22h into the
// first register and 11h into the extended one, where the mask CCh keeps the bits that belong to
// neither field.
void BankW32(uint16_t b) {
  Pc().Out(vga::kTsengSegmentSelect, static_cast<uint8_t>((b & 0x0F) * 0x11));
  uint8_t old = Pc().In(vga::kW32ExtendedSegment);
  Pc().Out(vga::kW32ExtendedSegment, static_cast<uint8_t>(((b >> 4) & 3) * 0x11 | (old & 0xCC)));
}

// The three bank bits sit in three registers. Bank 6 clears F9h, sets bit 5 of the miscellaneous
// output and puts 5 into the low nibble of F6h; the other bits of the last two are read back and
// kept.
void BankVideoSeven(uint16_t b) {
  if (b == videoSevenBank) return;
  videoSevenBank = b;
  Pc().OutW(vga::kSequencerIndex,
            vga::IndexedWord(kVideoSevenBankBit0, static_cast<uint8_t>(b & 1)));
  uint8_t misc = Pc().In(vga::kMiscOutputRead);
  misc = static_cast<uint8_t>((misc & ~0x20) | ((b & 2) ? 0x20 : 0));
  Pc().Out(vga::kMiscOutputWrite, misc);
  uint8_t high = ReadIndexed(vga::kSequencerIndex, kVideoSevenBankHigh);
  high = static_cast<uint8_t>((high & 0xF0) | ((b & 4) ? 0x05 : 0));
  Pc().OutW(vga::kSequencerIndex, vga::IndexedWord(kVideoSevenBankHigh, high));
}

void ForgetVideoSevenBank() { videoSevenBank = kNoBank; }

// The bank goes into bits 4-1 and the rest is kept, so bank 3 adds 06h. Banks above 15 would run
// into the kept bits.
void BankAti(uint16_t b) {
  uint8_t old = ReadIndexed(vga::kAtiIndex, kAtiBankRegister);
  Pc().OutW(vga::kAtiIndex,
            vga::IndexedWord(kAtiBankRegister, static_cast<uint8_t>((b << 1) | (old & 0xE1))));
}

void BankTrident(uint16_t b) {
  // The chip inverts bit 1 of what is written, so this stores the bank itself.
  Pc().OutW(vga::kSequencerIndex,
            vga::IndexedWord(kTridentBankRegister, static_cast<uint8_t>(b ^ 2)));
}

void BankParadise(uint16_t b) {
  // The bank register counts 4 KB units.
  Pc().OutW(vga::kGraphicsIndex, vga::IndexedWord(kParadiseLock, kParadiseUnlockValue));
  // This write takes effect only after the unlock above. Bank 3 becomes 30h, which is 48 units of
  // 4 KB or 192 KB.
  Pc().OutW(vga::kGraphicsIndex, vga::IndexedWord(kParadiseBank, static_cast<uint8_t>(b << 4)));
}

void BankOak(uint16_t b) {
  // The mode set leaves the bank register (index 11h) selected at 3DEh.
  Pc().Out(vga::kOakData, static_cast<uint8_t>((b & 0x0F) | (b << 4)));
}

// Sets both windows, because a BIOS may read through one and write through the other. The position
// counts in the card's own granularity: with a multiplier of 16, bank 3 becomes 48.
void BankVesa(uint16_t b) {
  for (uint16_t window = 0; window < 2; ++window) {
    machine::Registers r;
    r.ax = 0x4F05;
    r.bx = window;
    r.dx = static_cast<uint16_t>(b * Screen.vesaBankMultiplier);
    Pc().Intr(0x10, r);
  }
}

BankSwitchRoutine BankSwitchFor(BankSwitchKind kind) {
  switch (kind) {
    case BankSwitchKind::kNone:
      return BankNone;
    case BankSwitchKind::kEt3000:
      return BankEt3000;
    case BankSwitchKind::kEt4000:
      return BankEt4000;
    case BankSwitchKind::kW32:
      return BankW32;
    case BankSwitchKind::kVideoSeven:
      return BankVideoSeven;
    case BankSwitchKind::kAti:
      return BankAti;
    case BankSwitchKind::kTrident:
      return BankTrident;
    case BankSwitchKind::kParadise:
      return BankParadise;
    case BankSwitchKind::kOak:
      return BankOak;
    case BankSwitchKind::kVesa:
      return BankVesa;
  }
  // Reached only by a value outside the enumeration; the result is thus never null.
  return BankNone;
}

}  // namespace display
