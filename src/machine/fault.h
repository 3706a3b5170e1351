// Faults of the machine or of the program's use of it (an access outside a
// segment, a call of an unset vector, a broken invariant). They end the
// process with exit code 4 after the program's exit chain ran; they are never
// shown to the emulated program as a DOS error.
#pragma once

#include <stdexcept>
#include <string>

namespace machine {

class MachineFault : public std::runtime_error {
 public:
  explicit MachineFault(const std::string& what) : std::runtime_error(what) {}
};

// Thrown to end the program with an exit code: a DOS terminate call, a fatal
// message of the program, the window closed, the key script used up.
class ProgramTerminated {
 public:
  explicit ProgramTerminated(int code) : code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

constexpr int kExitScriptUsedUp = 3;
constexpr int kExitMachineFault = 4;

}  // namespace machine
