// The VGA: its register file (sequencer, graphics controller, CRTC,
// attribute controller, DAC, misc output, input status), its planar video
// memory behind the A000h-BFFFFh window, and the picture a monitor shows.
// Super-VGA chips derive from it and override their extended registers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/frame.h"
#include "machine/memory.h"
#include "machine/ports.h"

namespace machine {

class Machine;

class Vga : public VideoWindow, public PortDevice {
 public:
  explicit Vga(Machine& machine);
  ~Vga() override;

  uint8_t ReadWindow(uint32_t address) override;
  void WriteWindow(uint32_t address, uint8_t value) override;
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  // The screen as the monitor shows it now.
  virtual void RenderFrame(Frame& frame);
  // The text screen's characters, one UTF-8 string per row (text modes only).
  std::vector<std::string> TextLines();

 protected:
  Machine& machine_;
};

// The adapter of the given number (0-16, see the README): plain VGA or one
// of the Super-VGA chips.
std::unique_ptr<Vga> CreateAdapter(Machine& machine, int adapter);

}  // namespace machine
