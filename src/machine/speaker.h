#pragma once

namespace machine {

class Machine;

class Speaker {
 public:
  explicit Speaker(Machine& machine) : machine_(machine) {}

 private:
  Machine& machine_;
};

}  // namespace machine
