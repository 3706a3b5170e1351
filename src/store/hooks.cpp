/*
 * Holds the replaceable user hooks and their start values. Text output works at once through the
 * BIOS, while progress, abort and question hooks end the program until a host sets them.
 */
#include "store/hooks.h"

#include "machine/cp437.h"
#include "machine/machine.h"
#include "store/text_screen.h"

namespace store {

ProgressProc ProgressHook = UnsetProgress;
AbortProc AbortHook = UnsetAbort;
AskProc AskHook = UnsetAsk;
ShowTextProc ShowTextHook = BiosShowText;
ShowTextProc ShowLineHook = BiosShowLine;

void InternalExchangeError() {
  WriteLn();
  Write("Interner Datenaustauschfehler - bitte den Autor benachrichtigen!\a\a\a\a\a"_cp437);
  machine::Machine::Current().Terminate(1);
}

void UnsetProgress(int32_t, int32_t) { InternalExchangeError(); }
// No value is returned because the error routine never comes back.
bool UnsetAbort() { InternalExchangeError(); }
bool UnsetAsk(std::string_view) { InternalExchangeError(); }

void BiosShowText(std::string_view text) {
  machine::Machine& m = machine::Machine::Current();
  for (char c : text) {
    machine::Registers r;
    // The cast keeps characters from 80h up from being sign-extended: 81h would otherwise become
    // FF81h and spoil the function number in AH.
    r.ax = static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c));
    r.bx = 0x0007;
    m.Intr(0x10, r);
  }
}

void BiosShowLine(std::string_view text) {
  BiosShowText(text);
  BiosShowText("\r\n");
}

bool NeverAbort() { return false; }

void ResetHooks() {
  ProgressHook = UnsetProgress;
  AbortHook = UnsetAbort;
  AskHook = UnsetAsk;
  ShowTextHook = BiosShowText;
  ShowLineHook = BiosShowLine;
}

}  // namespace store
