// The DOS console device CON: reading is DOS's buffered line input on the
// keyboard BIOS (echo, Backspace, Esc, Enter gives CR LF), writing goes
// through the video BIOS teletype and is mirrored to the host's standard
// output as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace machine {

class Machine;

class DosConsole {
 public:
  explicit DosConsole(Machine& machine) : machine_(machine) {}

  // Up to count bytes of the current input line; a new line is read from
  // the keyboard when nothing of the last one is left.
  uint32_t Read(void* buffer, uint32_t count);
  void Write(std::string_view bytes);
  // Copies code page 437 text to the host's standard output when the
  // machine mirrors standard output.
  void MirrorToHost(std::string_view bytes);

 private:
  void ReadLine();
  void Echo(std::string_view bytes);
  void Teletype(uint8_t byte);
  uint8_t CursorColumn();

  static constexpr size_t kLineMax = 127;  // DOS's buffer, CR included

  Machine& machine_;
  std::string pending_;  // what is left of the line last read
};

}  // namespace machine
