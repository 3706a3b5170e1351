#include "print/print_output.h"

#include <memory>
#include <vector>

#include "formats/buffered_file.h"
#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/files.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/services.h"

namespace print {

PString PrePrintName;
PString PostPrintName;
bool PrintAborted = false;

namespace {

machine::DosServices& Dos() { return machine::Machine::Current().Dos(); }

struct Channel {
  std::unique_ptr<formats::BufferedFile> file;  // a print file
  uint16_t device = 0;                          // else a DOS device handle
  bool open = false;
  bool failed = false;
};
Channel Output;

// The port number 0-2 of "LPT1" ... "LPT3", else -1.
int LptNumber(const PString& name) {
  const PString upper = store::UpperStr(name);
  if (upper.size() == 4 && upper.compare(0, 3, "LPT") == 0 && upper[3] >= '1' && upper[3] <= '3')
    return upper[3] - '1';
  return -1;
}

bool IsDevice(const PString& name) {
  const PString upper = store::UpperStr(name);
  return LptNumber(name) >= 0 || upper == "COM1" || upper == "COM2" || upper == "PRN";
}

uint8_t LptStatus(int port) {
  machine::Registers r;
  r.ax = 0x0200;
  r.dx = static_cast<uint16_t>(port);
  machine::Machine::Current().Intr(0x17, r);
  return r.AH();
}

// Asks about each fault of the printer's status; true when the user chose
// to end the job.
bool PrinterNotReady(int port) {
  for (;;) {
    const uint8_t status = LptStatus(port);
    std::string_view question;
    if ((status & 0x10) == 0)
      question = "Drucker nicht bereit - abbrechen";
    else if (status & 0x20)
      question = "Kein Papier - abbrechen";
    else if (status & 0x08)
      question = "I/O Fehler - abbrechen";
    else
      return false;
    if (store::AskHook(question)) return true;
  }
}

void Abort() {
  PrintAborted = true;
  if (store::LastErrorText.empty()) store::LastErrorText = "Druckvorgang abgebrochen";
}

bool Write(const void* data, uint32_t count) {
  if (Output.file) return Output.file->BufferedWrite(data, count);
  machine::DosResult<uint32_t> r = Dos().Write(Output.device, data, count);
  return r.Ok() && r.value == count;
}

// Sends a file's bytes unchanged; a missing file is skipped.
void SendFile(const PString& name) {
  if (name.empty() || PrintAborted) return;
  machine::DosResult<uint16_t> h = Dos().Open(name, machine::kOpenRead);
  if (!h.Ok()) return;
  std::vector<uint8_t> block(4096);
  for (;;) {
    machine::DosResult<uint32_t> r = Dos().Read(h.value, block.data(), 4096);
    if (!r.Ok() || r.value == 0) break;
    PrintSendRaw(block.data(), r.value);
  }
  Dos().Close(h.value);
}

}  // namespace

bool OpenPrintOutput(const PString& name) {
  Output = Channel{};
  PrintAborted = false;
  store::LastErrorText.clear();
  const int port = LptNumber(name);
  if (port >= 0 && PrinterNotReady(port)) {
    Abort();
    return false;
  }
  if (IsDevice(name)) {
    machine::DosResult<uint16_t> h = Dos().Open(store::UpperStr(name), machine::kOpenWrite);
    if (!h.Ok()) {
      store::LastErrorText = "Fehler bei Ausgabe!";
      return false;
    }
    Output.device = h.value;
  } else {
    Output.file = std::make_unique<formats::BufferedFile>();
    Output.file->BufferedAssign(name);
    if (!Output.file->BufferedRewrite()) {
      if (!Output.file->ErrorText()) store::LastErrorText = "Fehler bei Ausgabe!";
      Output.file.reset();
      return false;
    }
  }
  Output.open = true;
  return true;
}

bool PrintSendRaw(const void* data, uint32_t count) {
  if (PrintAborted || !Output.open) return false;
  if (count == 0) return true;
  if (Write(data, count)) return true;
  Output.failed = true;
  if (Output.file) Output.file->ErrorText();
  if (store::LastErrorText.empty()) store::LastErrorText = "Fehler bei Ausgabe!";
  PrintAborted = true;
  return false;
}

void PrintSend(std::string_view bytes) {
  PrintSendRaw(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool ClosePrintOutput() {
  if (!Output.open) return false;
  Output.open = false;
  bool ok = !PrintAborted && !Output.failed;
  if (Output.file) {
    if (ok) {
      ok = Output.file->BufferedCommit();
      if (!ok) Output.file->ErrorText();
    } else {
      Output.file->BufferedDiscard();
    }
    Output.file.reset();
  } else {
    Dos().Close(Output.device);
  }
  return ok;
}

bool PrintAbortCheck() {
  if (PrintAborted) return true;
  if (store::KeyPressedHook()) {
    store::ReadKeyNonZero();
    if (store::AskHook("Druckvorgang abbrechen")) Abort();
  }
  return PrintAborted;
}

void SendPrePrint() { SendFile(PrePrintName); }
void SendPostPrint() { SendFile(PostPrintName); }

void PrinterStartup() {
  PrePrintName = store::ProgramDir + "PREPRINT.PRN";
  PostPrintName = store::ProgramDir + "POSTPRNT.PRN";
}

}  // namespace print
