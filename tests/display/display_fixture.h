// A machine with a chosen adapter, current for the test, and the display
// state reset as at program start.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/adapters.h"
#include "display/mode_set.h"
#include "display/screen_state.h"
#include "display/vesa.h"
#include "machine/machine.h"
#include "machine/vga.h"

namespace display {

// Build one per case: the constructor resets the global display state, so nothing set by an
// earlier case carries over.
struct DisplayMachine {
  explicit DisplayMachine(int adapter, uint64_t heapBytes = 16u << 20)
      : pc(Config(adapter, heapBytes)), scope(pc) {
    ResetAdapterTables();
    ForgetVesaStack();
    Screen = ScreenState{};
    SlideShow = false;
    SlideShowFlag = &SlideShow;
    // The selection starts at entry 0 whatever adapter the machine has, so detection has to find
    // the real one itself.
    SelectAdapter(0);
  }
  static machine::MachineConfig Config(int adapter, uint64_t heapBytes) {
    machine::MachineConfig c;
    c.adapter = adapter;
    c.heapBytes = heapBytes;
    c.mirrorStdout = false;
    return c;
  }
  // INT 10h function 0Fh returns the current video mode in AL.
  uint8_t BiosMode() {
    machine::Registers r;
    r.ax = 0x0F00;
    pc.Intr(0x10, r);
    return r.AL();
  }
  std::string ScreenText() {
    std::string all;
    for (const std::string& line : pc.Adapter().TextLines()) all += line + "\n";
    return all;
  }
  // Declared before scope, so it is built first and destroyed last.
  machine::Machine pc;
  machine::MachineScope scope;
};

}  // namespace display
