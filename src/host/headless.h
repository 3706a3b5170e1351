// The front end without a display (QUOLL_DISPLAY=none): a key script types
// into the machine whenever the program waits for a key, and when the
// script is used up and the program waits again, the program ends through
// its exit chain with exit code 3, so a scripted run never hangs. A program
// that waits by polling alone (int 16h 01h in a loop, no idle call) is
// taken as waiting once the machine sees it poll with nothing done between
// (Machine::kQuietKeyPolls), unless it has made a DOS idle call before.
#pragma once

#include "host/key_script.h"
#include "host/script_player.h"
#include "machine/host_link.h"

namespace machine {
class Machine;
}

namespace host {

class HeadlessFrontEnd : public machine::HostLink {
 public:
  HeadlessFrontEnd(machine::Machine& machine, KeyScript script);

  void Idle(machine::IdleKind kind) override;
  void Poll() override;

 private:
  void Wait();

  machine::Machine& machine_;
  bool scriptGiven_;  // an empty script is told apart in the message
  ScriptPlayer player_;
};

}  // namespace host
