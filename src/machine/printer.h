// The printer BIOS (int 17h) for LPT1-LPT3 and the DOS character devices
// PRN, LPT1-LPT3, AUX, COM1 and COM2. Each port writes into the host sink
// MachineConfig::deviceSinks names for it: a file (created on the first
// byte) or "|command" (the bytes are piped into the command). A port with
// no sink, or whose sink failed, answers as a PC with nothing attached:
// the BIOS reports out of paper and an I/O error, DOS "not ready".
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "machine/dos.h"
#include "machine/registers.h"

namespace machine {

class Machine;

class PrinterPorts {
 public:
  // Printer status bits (AH after int 17h).
  static constexpr uint8_t kStatusTimeout = 0x01;
  static constexpr uint8_t kStatusIoError = 0x08;
  static constexpr uint8_t kStatusSelected = 0x10;
  static constexpr uint8_t kStatusOutOfPaper = 0x20;
  static constexpr uint8_t kStatusAcknowledge = 0x40;
  static constexpr uint8_t kStatusNotBusy = 0x80;

  explicit PrinterPorts(Machine& machine);
  ~PrinterPorts();
  PrinterPorts(const PrinterPorts&) = delete;
  PrinterPorts& operator=(const PrinterPorts&) = delete;

  // AH=00h print AL, 01h initialise, 02h status; DX = printer 0-2.
  void Int17(Registers& regs);

  // A DOS write to a device ("PRN", "LPT2", "AUX", "COM1", ...): all bytes,
  // or kDosNotReady and nothing when the port cannot take them.
  DosResult<uint32_t> DeviceWrite(std::string_view device, const void* data, uint32_t count);
  bool Ready(std::string_view device);

  // Hands buffered bytes to the sinks.
  void Flush();

 private:
  struct Sink {
    std::string target;  // host file, or "|command"
    FILE* stream = nullptr;
    bool pipe = false;
    bool failed = false;
    std::string buffer;
  };
  Sink* SinkFor(std::string_view device);
  bool Put(Sink& sink, std::string_view bytes);
  bool PutByte(Sink& sink, char c);
  bool FlushSink(Sink& sink);
  bool OpenSink(Sink& sink);
  uint8_t Status(Sink* sink) const;

  Machine& machine_;
  std::map<std::string, Sink> sinks_;  // by port name: LPT1-3, COM1-2
  Sink* lpt_[3] = {};                  // the BIOS printers' sinks, looked up once
};

}  // namespace machine
