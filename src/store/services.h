// Small services everything uses: DOS and run-time error numbers as German
// texts, memory with a readable failure, upper case, numbers as text, the
// time of day and short waits.
#pragma once

#include <cstdint>

#include "store/pstring.h"

namespace store {

// False for 0 (LastErrorText stays); otherwise LastErrorText := the text of
// the error number and true.
bool DosErrorText(int16_t code);

// Set when TryGetMem found too little memory.
extern bool OutOfMemory;
// A block from the program heap; when the largest free block is smaller,
// LastErrorText := "Nicht genügend Speicher", OutOfMemory := true, false.
bool TryGetMem(void*& block, uint32_t size);
void FreeMem(void* block);

// The run time's upper case: a to z become A to Z; every other byte
// (the umlauts among them) stays.
constexpr char UpCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr uint8_t UpCase(uint8_t c) { return static_cast<uint8_t>(UpCase(static_cast<char>(c))); }
PString UpperStr(PString s);
PString IntToStr(int32_t value);

// Time of day from the DOS clock in hundredths of a second.
int32_t TimeHundredths();
// Waits until the DOS clock's hundredths have advanced by ms / 10.
void WaitMs(int32_t ms);

// Names the application in the title of the window it runs in (int 2Fh
// AX=168Eh, as DOS programs tell Windows); an empty text clears it.
void SetAppTitle(const PString& title);

}  // namespace store
