#include "machine/vga.h"

#include "machine/machine.h"

namespace machine {

Vga::Vga(Machine& machine) : machine_(machine) {
  machine_.Mem().AttachVideoWindow(this);
  machine_.Io().Claim(0x3B0, 0x3DF, this);
}

Vga::~Vga() = default;

uint8_t Vga::ReadWindow(uint32_t) { return 0xFF; }
void Vga::WriteWindow(uint32_t, uint8_t) {}
uint8_t Vga::In(uint16_t) { return 0xFF; }
void Vga::Out(uint16_t, uint8_t) {}
void Vga::RenderFrame(Frame& frame) {
  frame.width = 720;
  frame.height = 400;
  frame.pixels.assign(720 * 400, 0);
}
std::vector<std::string> Vga::TextLines() { return {}; }

std::unique_ptr<Vga> CreateAdapter(Machine& machine, int) { return std::make_unique<Vga>(machine); }

}  // namespace machine
