#pragma once

namespace machine {

class Machine;

class MouseDriver {
 public:
  explicit MouseDriver(Machine& machine) : machine_(machine) {}

 private:
  Machine& machine_;
};

}  // namespace machine
