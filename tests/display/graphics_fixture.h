// A machine with a chosen video adapter, switched into one of its graphics
// modes the way the viewer does it, and the picture the monitor shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/adapters.h"
#include "display/detect.h"
#include "display/graphics.h"
#include "display/screen_state.h"
#include "display/vesa.h"
#include "machine/frame.h"
#include "machine/machine.h"
#include "machine/vga.h"
#include "store/keyboard.h"
#include "store/test_machine.h"

namespace testing_support {

class GraphicsMachine {
 public:
  // sinks: host sinks of the printer ports ("LPT1" -> file or "|command").
  explicit GraphicsMachine(int adapter, uint64_t heapBytes = 256ull << 20,
                           const std::map<std::string, std::string>& sinks = {}) {
    machine::MachineConfig config;
    config.deviceSinks = sinks;
    config.adapter = adapter;
    config.heapBytes = heapBytes;
    config.drives['T'] = dir_.Path().string();
    config.currentHostDir = dir_.Path().string();
    config.environment["TEMP"] = "T:\\";
    config.mirrorStdout = false;
    pc_ = std::make_unique<machine::Machine>(config);
    scope_ = std::make_unique<machine::MachineScope>(*pc_);
    store::KeyboardStartup();
    // The display's tables outlive a machine; start each one afresh.
    display::ResetAdapterTables();
    display::ForgetVesaStack();
    display::Screen = display::ScreenState{};
    display::Graphics = display::GraphicsSetup{};
    display::SlideShow = false;
    if (adapter == display::kVesaAdapter) {
      display::DetectAdapter(false);  // fills the VESA rows
    } else {
      display::SelectAdapter(static_cast<uint16_t>(adapter));
    }
  }

  // The buffers of the graphics set-up belong to this machine's heap.
  // Leaving graphics also takes the exit routine off this machine's chain.
  ~GraphicsMachine() {
    display::LeaveGraphics();
    display::Graphics = display::GraphicsSetup{};
  }
  GraphicsMachine(const GraphicsMachine&) = delete;
  GraphicsMachine& operator=(const GraphicsMachine&) = delete;

  // Enters the first mode of the adapter with this geometry and depth for an
  // image of imageBits; false when the adapter has no such mode.
  bool Enter(int width, int height, int depth, int imageBits) {
    const display::AdapterDef& def = display::CurrentAdapter.def;
    for (int i = 0; i < def.modeCount; ++i) {
      const display::VideoMode& m = def.modeTable[i];
      if (m.width == width && m.height == height && m.Depth() == depth && m.modeNumber != 0) {
        display::CurrentMode = m;
        return display::EnterGraphics(static_cast<uint16_t>(imageBits == 2 ? 4 : imageBits));
      }
    }
    return false;
  }

  machine::Frame Snap() {
    machine::Frame frame;
    pc_->Adapter().RenderFrame(frame);
    return frame;
  }

  machine::Machine& Pc() { return *pc_; }

 private:
  TempDir dir_;
  std::unique_ptr<machine::Machine> pc_;
  std::unique_ptr<machine::MachineScope> scope_;
};

// The colour the monitor shows for a 6-bit DAC value and for 5- and 6-bit
// pixel fields.
inline uint32_t Widen6(int v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); }
inline uint32_t Widen5(int v) { return static_cast<uint32_t>((v << 3) | (v >> 2)); }
// An 8-bit colour after it went through the DAC.
inline uint32_t ThroughDac(int r, int g, int b) {
  return Widen6(r >> 2) << 16 | Widen6(g >> 2) << 8 | Widen6(b >> 2);
}
inline uint32_t Word15Colour(int w) {
  return Widen5((w >> 10) & 31) << 16 | Widen5((w >> 5) & 31) << 8 | Widen5(w & 31);
}
inline uint32_t Word16Colour(int w) {
  return Widen5((w >> 11) & 31) << 16 | Widen6((w >> 5) & 63) << 8 | Widen5(w & 31);
}

}  // namespace testing_support
