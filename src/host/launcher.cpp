#include "host/launcher.h"

#include <cstdio>

#include "driver/program.h"
#include "machine/machine.h"

namespace host {

int Launch(int, char**, ProgramKind) {
  machine::Machine pc(machine::MachineConfig{});
  return pc.Run(driver::ViewerMain);
}

}  // namespace host
