#include "machine/interrupts.h"

#include <cstdio>

#include "machine/fault.h"

namespace machine {

InterruptVector InterruptTable::Set(uint8_t number, InterruptHandler handler) {
  auto vector = std::make_shared<const InterruptHandler>(std::move(handler));
  vectors_[number] = vector;
  return vector;
}

void InterruptTable::Call(uint8_t number, Registers& regs) const {
  // Copy the handle: the handler may replace its own vector while it runs.
  InterruptVector vector = vectors_[number];
  if (!vector || !*vector) {
    char text[64];
    std::snprintf(text, sizeof text, "call of the unset interrupt vector %02Xh", number);
    throw MachineFault(text);
  }
  (*vector)(regs);
}

}  // namespace machine
