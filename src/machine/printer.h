#pragma once

namespace machine {

class Machine;

class PrinterPorts {
 public:
  explicit PrinterPorts(Machine& machine) : machine_(machine) {}

 private:
  Machine& machine_;
};

}  // namespace machine
