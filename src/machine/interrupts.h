// The interrupt vector table. Each vector holds a handler; a program can read
// a vector, install its own handler and call the one it replaced (chaining),
// exactly as with far pointers at 0000:0000 on a PC.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "machine/registers.h"

namespace machine {

using InterruptHandler = std::function<void(Registers&)>;

// A shared handle so that a saved vector can be compared with the current
// one ("is my hook still installed?") and called after it was replaced.
using InterruptVector = std::shared_ptr<const InterruptHandler>;

class InterruptTable {
 public:
  InterruptVector Get(uint8_t number) const { return vectors_[number]; }
  void Set(uint8_t number, InterruptVector vector) { vectors_[number] = std::move(vector); }
  InterruptVector Set(uint8_t number, InterruptHandler handler);

  // Calls the handler installed for the vector; an unset vector is a fault.
  void Call(uint8_t number, Registers& regs) const;

 private:
  std::array<InterruptVector, 256> vectors_{};
};

}  // namespace machine
