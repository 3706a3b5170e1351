// A machine with the plain VGA for the adapter and video BIOS tests, and
// the port and interrupt calls they make.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/vga.h"

namespace machine::testing {

inline MachineConfig VgaTestConfig() {
  MachineConfig c;
  c.adapter = 0;
  c.heapBytes = 1 << 20;
  c.mirrorStdout = false;
  return c;
}

class VgaTest : public ::testing::Test {
 protected:
  Machine pc{VgaTestConfig()};
  MachineScope scope{pc};

  Registers Int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    pc.Intr(0x10, r);
    return r;
  }
  uint8_t CurrentMode() { return Int10(0x0F00).AL(); }
  void Set(uint16_t port, uint8_t index, uint8_t value) {
    pc.Out(port, index);
    pc.Out(static_cast<uint16_t>(port + 1), value);
  }
  uint8_t Get(uint16_t port, uint8_t index) {
    pc.Out(port, index);
    return pc.In(static_cast<uint16_t>(port + 1));
  }
  uint8_t Bda(uint16_t offset) { return pc.Mem().Read8(Memory::kBiosDataArea + offset); }
  uint16_t Bda16(uint16_t offset) { return pc.Mem().Read16(Memory::kBiosDataArea + offset); }
  std::vector<std::string> Lines() { return pc.Adapter().TextLines(); }
  Frame Render() {
    Frame f;
    pc.Adapter().RenderFrame(f);
    return f;
  }
  // Text cell (row, col) of page 0 at B800h.
  void PutCell(int row, int col, uint8_t ch, uint8_t attribute, uint32_t segment = 0xB800) {
    uint32_t a = (segment << 4) + static_cast<uint32_t>(row * 80 + col) * 2;
    pc.Mem().Write8(a, ch);
    pc.Mem().Write8(a + 1, attribute);
  }
};

}  // namespace machine::testing
