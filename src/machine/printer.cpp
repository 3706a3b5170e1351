/*
 * Gathers printed bytes from int 17h and from DOS device writes in one buffer per port and hands
 * them to a host file or command. Both paths use the same sink for a port, so output to PRN and to
 * BIOS printer 0 keeps its order. A sink opens when first written to; once opening or writing
 * fails it stays failed, and later bytes are refused. BIOS bytes wait until the buffer fills or a
 * flush comes, while a DOS write flushes before it answers.
 */
#include "machine/printer.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

#include "machine/dos_names.h"
#include "machine/machine.h"

namespace machine {

namespace {

constexpr size_t kBufferBytes = 64 * 1024;

// The port a DOS device name writes to.
std::string PortOf(std::string_view device) {
  std::string d = dosnames::ToUpper(device);
  if (d == "PRN") return "LPT1";
  if (d == "AUX") return "COM1";
  return d;
}

// Writes with SIGPIPE blocked on this thread, so that a command that ends
// early makes the write fail instead of ending the process.
bool WriteQuietly(FILE* stream, std::string_view bytes) {
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  // The flush pushes the bytes out of stdio's buffer, so a broken pipe shows here, while the
  // signal is still blocked.
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() &&
            std::fflush(stream) == 0;
  if (!ok) {
    // Consume a SIGPIPE raised by the failed write before unblocking.
    struct timespec zero {};
    // The zero timeout makes this a poll that ends at once when no SIGPIPE is pending, as when a
    // write to a file fails.
    while (sigtimedwait(&pipeSet, nullptr, &zero) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

}  // namespace

PrinterPorts::PrinterPorts(Machine& machine) : machine_(machine) {
  for (auto& [device, target] : machine_.Config().deviceSinks) {
    std::string port = PortOf(device);
    // An empty target makes no entry, so SinkFor returns null and the port counts as unattached.
    if (!target.empty()) sinks_[port].target = target;
  }
  // Map nodes do not move, so these pointers stay valid, but they can be taken only after the loop
  // has made the entries.
  for (int i = 0; i < 3; ++i) lpt_[i] = SinkFor("LPT" + std::to_string(i + 1));
  machine_.Interrupts().Set(0x17, [this](Registers& r) { Int17(r); });
}

PrinterPorts::~PrinterPorts() {
  for (auto& [port, sink] : sinks_) {
    FlushSink(sink);
    if (!sink.stream) continue;
    if (sink.pipe) {
      sigset_t pipeSet, old;
      sigemptyset(&pipeSet);
      sigaddset(&pipeSet, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
      // Closing can still write bytes stdio holds, hence the blocked SIGPIPE; pclose also waits
      // for the command to end.
      pclose(sink.stream);
      struct timespec zero {};
      while (sigtimedwait(&pipeSet, nullptr, &zero) == SIGPIPE) {
      }
      pthread_sigmask(SIG_SETMASK, &old, nullptr);
    } else {
      std::fclose(sink.stream);
    }
  }
}

PrinterPorts::Sink* PrinterPorts::SinkFor(std::string_view device) {
  auto it = sinks_.find(PortOf(device));
  return it == sinks_.end() ? nullptr : &it->second;
}

bool PrinterPorts::OpenSink(Sink& sink) {
  if (sink.stream) return true;
  if (sink.failed) return false;
  if (sink.target[0] == '|') {
    sink.stream = popen(sink.target.c_str() + 1, "w");
    sink.pipe = true;
  } else {
    sink.stream = std::fopen(sink.target.c_str(), "wb");
  }
  if (!sink.stream) sink.failed = true;
  return sink.stream != nullptr;
}

bool PrinterPorts::FlushSink(Sink& sink) {
  // With nothing buffered the sink is not opened, so a flush alone creates no file and starts no
  // command.
  if (sink.buffer.empty()) return !sink.failed;
  if (!OpenSink(sink)) return false;
  if (!WriteQuietly(sink.stream, sink.buffer)) sink.failed = true;
  // Emptied after a failure too: the bytes are dropped, not sent again.
  sink.buffer.clear();
  return !sink.failed;
}

bool PrinterPorts::Put(Sink& sink, std::string_view bytes) {
  if (sink.failed || !OpenSink(sink)) return false;
  sink.buffer.append(bytes);
  if (sink.buffer.size() >= kBufferBytes) return FlushSink(sink);
  return true;
}

// The BIOS prints byte by byte: the same as Put, without its copy.
bool PrinterPorts::PutByte(Sink& sink, char c) {
  if (sink.failed || !(sink.stream || OpenSink(sink))) return false;
  if (sink.buffer.capacity() < kBufferBytes) sink.buffer.reserve(kBufferBytes);
  sink.buffer.push_back(c);
  if (sink.buffer.size() >= kBufferBytes) return FlushSink(sink);
  return true;
}

void PrinterPorts::Flush() {
  for (auto& [port, sink] : sinks_) FlushSink(sink);
}

uint8_t PrinterPorts::Status(Sink* sink) const {
  if (!sink || sink->failed) return kStatusOutOfPaper | kStatusIoError;
  return kStatusNotBusy | kStatusSelected;
}

void PrinterPorts::Int17(Registers& regs) {
  if (regs.dx > 2) return;  // no such printer: the BIOS returns at once
  Sink* sink = lpt_[regs.dx];
  switch (regs.AH()) {
    case 0x00: {
      machine_.NoteActivity();  // a print loop that polls the keyboard is not idle
      const bool ok = sink && PutByte(*sink, static_cast<char>(regs.AL()));
      // A stored byte answers 90h (not busy, selected). With no sink or a failed one, the status
      // 28h gains the timeout bit and becomes 29h.
      regs.SetAH(ok ? Status(sink) : static_cast<uint8_t>(Status(sink) | kStatusTimeout));
      break;
    }
    case 0x01:
      if (sink) FlushSink(*sink);
      regs.SetAH(Status(sink));
      break;
    case 0x02:
      regs.SetAH(Status(sink));
      break;
    default:
      break;
  }
}

DosResult<uint32_t> PrinterPorts::DeviceWrite(std::string_view device, const void* data,
                                              uint32_t count) {
  Sink* sink = SinkFor(device);
  if (!sink) return {0, kDosNotReady};
  // Flushing now lets this call report a write error that would otherwise surface only at a later
  // one.
  if (!Put(*sink, std::string_view(static_cast<const char*>(data), count)) || !FlushSink(*sink)) {
    return {0, kDosNotReady};
  }
  return {count, kDosOk};
}

bool PrinterPorts::Ready(std::string_view device) {
  Sink* sink = SinkFor(device);
  return sink && !sink->failed;
}

}  // namespace machine
