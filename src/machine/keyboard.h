#pragma once

namespace machine {

class Machine;

class KeyboardBios {
 public:
  explicit KeyboardBios(Machine& machine) : machine_(machine) {}

 private:
  Machine& machine_;
};

}  // namespace machine
