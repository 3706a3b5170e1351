// The host hooks through which format and processing code talks to the
// user without knowing whether text or graphics mode is on. The driver and
// the graphics user interface replace them; their start values are below.
#pragma once

#include <cstdint>
#include <string_view>

namespace store {

using ProgressProc = void (*)(int32_t done, int32_t total);
using AbortProc = bool (*)();
using AskProc = bool (*)(std::string_view question);
using ShowTextProc = void (*)(std::string_view text);

extern ProgressProc ProgressHook;
extern AbortProc AbortHook;
extern AskProc AskHook;
extern ShowTextProc ShowTextHook;
extern ShowTextProc ShowLineHook;

// The start values.
// Writes "Interner Datenaustauschfehler - ..." to standard output and ends
// the program with exit code 1: a hook or channel used before it was set.
[[noreturn]] void InternalExchangeError();
void UnsetProgress(int32_t done, int32_t total);
bool UnsetAbort();
bool UnsetAsk(std::string_view question);
// The text through the BIOS teletype (int 10h, 0Eh, attribute 7); the line
// variant adds CR LF.
void BiosShowText(std::string_view text);
void BiosShowLine(std::string_view text);

bool NeverAbort();

// Puts every hook back to its start value.
void ResetHooks();

}  // namespace store
