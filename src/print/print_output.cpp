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
bool SkipOutputQuestion = false;

namespace {

constexpr uint32_t kPrintFileBufferBytes = 65536;
// The wait after a write that took nothing, before it is tried again.
constexpr int32_t kRetryWaitMs = 2500;
// Raster sends between two abort checks, and the size that is always
// checked first.
constexpr uint32_t kBlocksPerAbortCheck = 16;
constexpr uint32_t kLargeBlockBytes = 4096;
// Printer status bits (int 17h AH): the masked status of a printer that
// took the byte is "selected" alone.
constexpr uint8_t kStatusIoError = 0x08, kStatusSelected = 0x10, kStatusOutOfPaper = 0x20;
constexpr uint8_t kStatusMask = 0x39, kStatusAccepted = 0x10;

machine::DosServices& Dos() { return machine::Machine::Current().Dos(); }

struct Channel {
  std::unique_ptr<formats::BufferedFile> file;  // a print file
  int lpt = -1;                                 // else printer port 0-2
  uint16_t device = 0;                          // else a DOS device handle
  bool open = false;
  bool failed = false;  // a write failed: the print file is not kept
  uint32_t rasterBlocks = 0;
  // Set by each send, cleared by each look at the keyboard.
  bool progressed = false;
  machine::ExitChain::Id exitId = 0;    // deletes an unfinished print file
  machine::Machine* machine = nullptr;  // the machine the print file is on

  Channel() = default;
  Channel(Channel&&) = default;
  Channel& operator=(Channel&&) = default;
  // A file still open when the process ends belongs to a machine that is
  // gone (its exit chain deleted it, when it ran): leave it alone.
  ~Channel() { (void)file.release(); }
};
Channel Output;

// Gives up an open print file (at a failure, or when the program ends
// with the job unfinished).
void DropPrintFile() {
  if (!Output.file) return;
  if (Output.machine != &machine::Machine::Current()) {
    // Its machine is gone, and with it the file's handle: nothing to close.
    (void)Output.file.release();
  } else {
    Output.machine->Exits().Remove(Output.exitId);
    Output.file->BufferedDiscard();
    Output.file.reset();
  }
  Output.exitId = 0;
}

// The port number 0-2 of "LPT1" ... "LPT3", else -1.
int LptNumber(const PString& name) {
  const PString upper = store::UpperStr(name);
  if (upper.size() == 4 && upper.compare(0, 3, "LPT") == 0 && upper[3] >= '1' && upper[3] <= '3')
    return upper[3] - '1';
  return -1;
}

bool IsDevice(const PString& name) {
  const PString upper = store::UpperStr(name);
  return upper == "COM1" || upper == "COM2" || upper == "PRN";
}

uint8_t LptCall(int port, uint8_t function, uint8_t byte = 0) {
  machine::Registers r;
  r.ax = static_cast<uint16_t>(function << 8 | byte);
  r.dx = static_cast<uint16_t>(port);
  machine::Machine::Current().Intr(0x17, r);
  return r.AH();
}

// Asks about each fault of the printer's status; true when the user chose
// to end the job.
bool PrinterNotReady(int port) {
  for (;;) {
    const uint8_t status = LptCall(port, 0x02);
    std::string_view question;
    if ((status & kStatusSelected) == 0)
      question = "Drucker nicht bereit - abbrechen";
    else if (status & kStatusOutOfPaper)
      question = "Kein Papier - abbrechen";
    else if (status & kStatusIoError)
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

// A file or device that refuses a write: the user may end the program;
// otherwise nothing counts as written.
uint32_t OutputDeviceFailed() {
  Output.failed = true;
  if (store::AskHook("Ausgabegerät nicht ansprechbar - abbrechen"_cp437))
    machine::Machine::Current().Terminate(1);
  return 0;
}

// One write of the channel: the number of bytes it took.
uint32_t Write(const uint8_t* data, uint32_t count) {
  if (Output.lpt >= 0) {
    machine::Machine& pc = machine::Machine::Current();
    uint32_t sent = 0;
    for (; sent < count; ++sent) {
      machine::Registers r;
      r.ax = data[sent];  // AH = 0: print the character in AL
      r.dx = static_cast<uint16_t>(Output.lpt);
      pc.Intr(0x17, r);
      if ((r.AH() & kStatusMask) != kStatusAccepted) break;
    }
    return sent;
  }
  if (Output.file) return Output.file->BufferedWrite(data, count) ? count : OutputDeviceFailed();
  machine::DosResult<uint32_t> r = Dos().Write(Output.device, data, count);
  if (r.Ok() && r.value > 0) return r.value;
  return OutputDeviceFailed();
}

// The bytes through the channel, retried while it takes nothing.
void Send(const uint8_t* data, uint32_t count) {
  Output.progressed = true;
  while (count > 0 && !PrintAborted) {
    const uint32_t taken = Write(data, count);
    data += taken;
    count -= taken;
    if (count == 0 || taken > 0) continue;
    bool givenUp;
    if (SkipOutputQuestion) {
      Output.progressed = true;
      givenUp = store::AbortHook();
    } else {
      givenUp = store::AskHook("Ausgabe nicht möglich - ignorieren"_cp437);
      if (givenUp) {
        store::LastErrorText = "Fehler bei Ausgabe!";
        if (store::AskHook("Druckvorgang abbrechen")) Abort();
      }
    }
    store::WaitMs(kRetryWaitMs);
    if (givenUp) return;
    Output.progressed = true;  // a wait for the output is worth a look at the keyboard
    if (store::AbortHook()) {
      store::LastErrorText = "Druckvorgang abgebrochen";
      Abort();
    }
  }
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
  DropPrintFile();
  Output = Channel{};
  PrintAborted = false;
  store::LastErrorText.clear();
  Output.lpt = LptNumber(name);
  if (Output.lpt >= 0) {
    if (PrinterNotReady(Output.lpt)) {
      Abort();
      return false;
    }
  } else if (IsDevice(name)) {
    machine::DosResult<uint16_t> h = Dos().Open(store::UpperStr(name), machine::kOpenWrite);
    if (!h.Ok()) {
      store::LastErrorText = "Fehler bei Ausgabe!";
      return false;
    }
    Output.device = h.value;
  } else {
    Output.file = std::make_unique<formats::BufferedFile>();
    Output.file->BufferedAssign(name, kPrintFileBufferBytes);
    if (!Output.file->BufferedRewrite()) {
      if (!Output.file->ErrorText()) store::LastErrorText = "Fehler bei Ausgabe!";
      Output.file.reset();
      return false;
    }
    Output.machine = &machine::Machine::Current();
    Output.exitId = Output.machine->Exits().Push([] {
      Output.open = false;
      DropPrintFile();
    });
  }
  Output.open = true;
  return true;
}

bool PrintSendRaw(const void* data, uint32_t count) {
  if (PrintAborted || !Output.open) return false;
  if ((++Output.rasterBlocks % kBlocksPerAbortCheck == 0 || count >= kLargeBlockBytes) &&
      PrintAbortCheck())
    return false;
  Send(static_cast<const uint8_t*>(data), count);
  return !PrintAborted;
}

void PrintSend(std::string_view bytes) {
  if (!Output.open) return;
  Send(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
}

bool ClosePrintOutput() {
  if (!Output.open) return false;
  Output.open = false;
  bool ok = !PrintAborted && !Output.failed;
  if (Output.file) {
    // A print file that missed bytes is not kept; its DOS error says why.
    if (ok) ok = Output.file->BufferedCommit();
    if (!ok) {
      Output.file->BufferedDiscard();
      Output.file->ErrorText();
    }
    DropPrintFile();
  } else if (Output.lpt < 0) {
    Dos().Close(Output.device);
  }
  return ok;
}

bool PrintAbortCheck() {
  if (PrintAborted) return true;
  if (Output.open) {
    // During a job the keyboard is looked at once per progress of the job:
    // checks with nothing sent in between (the raster's rows, then their
    // block) would only repeat the look. The print file is brought up to
    // date first, so that what was computed is out before the program
    // looks for keys.
    if (!Output.progressed) return false;
    Output.progressed = false;
    if (Output.file) Output.file->BufferedSeek(Output.file->BufferedPos());
  }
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
