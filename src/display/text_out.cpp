/*
 * Sends text to the BIOS one character per interrupt, with fresh registers each time.
 */
#include "display/text_out.h"

#include "machine/machine.h"

namespace display {

void WriteText(std::string_view text) {
  auto& pc = machine::Machine::Current();
  for (char c : text) {
    machine::Registers r;
    // AH = 0Eh selects teletype output; the unsigned cast keeps codes above 127 out of AH.
    r.ax = static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c));
    r.bx = 0x0007;
    pc.Intr(0x10, r);
  }
}

void WriteTextLine(std::string_view text) {
  WriteText(text);
  WriteText("\r\n");
}

}  // namespace display
