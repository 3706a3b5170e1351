/*
 * Key waits and polls are passed to the script player, and a key wait that finds the script used
 * up ends the machine with a message on stderr.
 */
#include "host/headless.h"

#include <cstdio>

#include "machine/fault.h"
#include "machine/keyboard.h"
#include "machine/machine.h"

namespace host {

// scriptGiven_ must be set before the script is moved into player_; the order of the members in
// the class ensures this, not the order of this list.
HeadlessFrontEnd::HeadlessFrontEnd(machine::Machine& machine, KeyScript script)
    : machine_(machine), scriptGiven_(!script.steps.empty()), player_(machine, std::move(script)) {}

void HeadlessFrontEnd::Idle(machine::IdleKind kind) {
  // The DOS idle call with keys waiting is no wait for a key.
  if (kind == machine::IdleKind::kDosIdle && machine_.Keyboard().BufferedKeys() > 0) return;
  Wait();
}

void HeadlessFrontEnd::Wait() {
  if (player_.AtKeyWait() == ScriptPlayer::Outcome::kUsedUp) {
    std::fprintf(stderr, scriptGiven_
                             ? "quoll: the key script is used up and the program waits for a key; "
                               "it ends.\n"
                             : "quoll: no display and no key script (QUOLL_KEYS), so nothing can "
                               "type the key the program waits for; it ends.\n");
    machine_.Terminate(machine::kExitScriptUsedUp);
  }
}

void HeadlessFrontEnd::Poll() { player_.AtPoll(); }

}  // namespace host
