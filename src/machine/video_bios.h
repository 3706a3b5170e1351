#pragma once

namespace machine {

class Machine;

class VideoBios {
 public:
  explicit VideoBios(Machine& machine) : machine_(machine) {}

 private:
  Machine& machine_;
};

}  // namespace machine
