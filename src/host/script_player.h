// Plays a key script into a machine. A front end calls AtKeyWait() when the
// program waits for a key with an empty buffer: commands run as the script
// reaches them, then at most one key is typed, so that a program that polls
// for an abort key while it draws is not cut short. A {wait MS} ends the
// turn and lets MS ms of machine time pass (at once on the virtual clock,
// in real time on the real one); a mouse step ends the turn too, so the
// program sees every button change. While a scripted button is held, the
// mouse steps that follow also run from polls once the program has polled
// kSpinPolls times without waiting: a program that spins on the button
// state until it is released must see the release.
#pragma once

#include <cstddef>
#include <optional>

#include "host/key_script.h"

namespace machine {
class Machine;
}

namespace host {

class ScriptPlayer {
 public:
  enum class Outcome { kTyped, kPaused, kUsedUp };
  static constexpr int kSpinPolls = 100;

  ScriptPlayer(machine::Machine& machine, KeyScript script);

  Outcome AtKeyWait();
  void AtPoll();
  bool UsedUp() const { return next_ >= script_.steps.size(); }

 private:
  // Runs one non-key step; true when it ends the turn.
  bool Run(const ScriptStep& step);
  void WriteSnapshot(const std::string& file);
  void WriteText(const std::string& file);

  machine::Machine& machine_;
  KeyScript script_;
  size_t next_ = 0;
  std::optional<uint64_t> waitUntilMs_;  // the running {wait}'s end, real clock
  uint16_t heldButtons_ = 0;
  int pollsSinceWait_ = 0;
};

}  // namespace host
