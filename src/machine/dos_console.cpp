#include "machine/dos_console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "machine/cp437.h"
#include "machine/machine.h"
#include "machine/video_bios.h"

namespace machine {

uint32_t DosConsole::Read(void* buffer, uint32_t count) {
  if (count == 0) return 0;
  if (pending_.empty()) ReadLine();
  uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, pending_.size()));
  std::memcpy(buffer, pending_.data(), n);
  pending_.erase(0, n);
  return n;
}

void DosConsole::ReadLine() {
  std::string line;
  for (;;) {
    Registers r;
    r.ax = 0x0000;
    machine_.Intr(0x16, r);
    uint8_t c = r.AL();
    // Extended keys (character 0, or E0h with a scan code for the grey keys
    // of an enhanced keyboard) are no part of a line.
    bool extended = c == 0 || (c == 0xE0 && r.AH() != 0);
    if (extended) continue;
    if (c == '\r') {
      Echo("\r\n");
      pending_ = line + "\r\n";
      return;
    }
    if (c == 0x08) {
      if (!line.empty()) {
        line.pop_back();
        Echo("\b \b");
      }
    } else if (c == 0x1B) {
      // Esc drops the line and starts a new one, as DOS shows it.
      line.clear();
      Echo("\\\r\n");
    } else if (c < 0x20 && c != '\t' && c != 0x1A) {
      // Other control keys are ignored.
    } else if (line.size() + 1 < kLineMax) {
      line += static_cast<char>(c);
      Echo(std::string_view(reinterpret_cast<const char*>(&c), 1));
    } else {
      Echo("\a");
    }
  }
}

void DosConsole::Echo(std::string_view bytes) { Write(bytes); }

void DosConsole::Write(std::string_view bytes) {
  if (machine_.Interrupts().Get(0x10)) {
    for (unsigned char b : bytes) {
      if (b == '\t') {
        // CON expands tabs to the next multiple of eight columns.
        do {
          Teletype(' ');
        } while (CursorColumn() % 8 != 0);
      } else {
        Teletype(b);
      }
    }
  }
  MirrorToHost(bytes);
}

void DosConsole::Teletype(uint8_t byte) {
  Registers r;
  r.ax = static_cast<uint16_t>(0x0E00 | byte);
  r.bx = 0x0007;
  // Mirrored as a whole by MirrorToHost.
  struct Unmirrored {
    VideoBios& bios;
    explicit Unmirrored(VideoBios& b) : bios(b) { bios.SetMirrorTeletype(false); }
    ~Unmirrored() { bios.SetMirrorTeletype(true); }
  } unmirrored(machine_.Video());
  machine_.Intr(0x10, r);
}

uint8_t DosConsole::CursorColumn() {
  uint8_t page = machine_.Mem().Read8(0x462);
  return machine_.Mem().Read8(0x450 + 2u * (page & 7));
}

void DosConsole::MirrorToHost(std::string_view bytes) {
  if (!machine_.Config().mirrorStdout || bytes.empty()) return;
  std::string text = cp437::ToUtf8Text(bytes);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace machine
