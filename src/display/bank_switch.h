// Selecting which 64 KB of screen memory the A000h window shows.
#pragma once

#include <cstdint>

namespace display {

// The current adapter's bank switch; remembers the bank as the current one.
void SetBank(uint16_t bank);

// The chip routines, one per way of switching.
void BankNone(uint16_t bank);
void BankEt3000(uint16_t bank);
void BankEt4000(uint16_t bank);
void BankW32(uint16_t bank);
void BankVideoSeven(uint16_t bank);
void BankAti(uint16_t bank);
void BankTrident(uint16_t bank);
void BankParadise(uint16_t bank);
void BankOak(uint16_t bank);
void BankVesa(uint16_t bank);

// The Video Seven routine keeps its own copy of the bank it set; a mode set
// makes it forget it, since the chip starts again at bank 0.
void ForgetVideoSevenBank();

}  // namespace display
