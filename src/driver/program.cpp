#include "driver/program.h"

#include <cstdio>

namespace driver {

int ViewerMain() {
  std::puts("QUOLL: the viewer's start-up is not built yet.");
  return 0;
}

}  // namespace driver
