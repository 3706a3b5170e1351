/*
 * Builds the virtual PC, runs a program on it, and tells a program that works from one that only
 * waits. Run makes the machine current, turns Terminate and machine faults into an exit code, then
 * runs the exit chain. The two polling methods compare Activity() with its value at their last
 * call: no change means the program did nothing but poll, and after enough of that the host gets
 * control through Idle or Pause.
 */
#include "machine/machine.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "machine/adapters.h"
#include "machine/bios_clock.h"
#include "machine/dos.h"
#include "machine/fault.h"
#include "machine/keyboard.h"
#include "machine/mouse.h"
#include "machine/printer.h"
#include "machine/speaker.h"
#include "machine/vga.h"
#include "machine/video_bios.h"

namespace machine {

namespace {
// One pointer per thread, so machines on different threads do not see each other.
thread_local Machine* current = nullptr;
}

Machine::Machine(MachineConfig config)
    : config_(std::move(config)),
      heap_(config_.heapBytes ? config_.heapBytes : Heap::DefaultCapacity()),
      clock_(config_.clock) {
  // The devices get a half-built machine, so order counts: HookAdapterBios needs vga_, and the
  // mouse driver reads the video mode byte as it is built.
  dpmi_ = std::make_unique<Dpmi>(*this);
  interrupts_.Set(0x31, [this](Registers& r) { dpmi_->Int31(r); });
  vga_ = CreateAdapter(*this, config_.adapter);
  videoBios_ = std::make_unique<VideoBios>(*this);
  HookAdapterBios(*vga_);
  keyboard_ = std::make_unique<KeyboardBios>(*this);
  mouse_ = std::make_unique<MouseDriver>(*this);
  speaker_ = std::make_unique<Speaker>(*this);
  printers_ = std::make_unique<PrinterPorts>(*this);
  biosClock_ = std::make_unique<BiosClock>(*this);
  dos_ = std::make_unique<DosServices>(*this);
}

Machine::~Machine() {
  if (current == this) current = nullptr;
}

Segment Machine::RealSegment(uint16_t segment) {
  return Selector(dpmi_->SegmentToDescriptor(segment));
}

Segment Machine::Selector(uint16_t selector) {
  return Segment(memory_, dpmi_->DescriptorOf(selector));
}

void Machine::Terminate(int code) { throw ProgramTerminated(code); }

void Machine::Idle(IdleKind kind) {
  if (kind == IdleKind::kDosIdle) idleAnnounced_ = true;
  clock_.OnIdle();
  biosClock_->Refresh();
  if (host_) {
    host_->Idle(kind);
  } else if (kind == IdleKind::kKeyWait) {
    // Int 16h loops until a key arrives, so without a host it would never return.
    throw MachineFault("the program waits for a key and no host can type one");
  }
}

void Machine::PolledForKey(bool keyWaiting) {
  const uint64_t now = Activity();
  const bool quiet = now == pollActivity_;
  pollActivity_ = now;
  if (keyWaiting) {
    quietKeyPolls_ = 0;
    return;
  }
  // A poll after work (a row drawn) is no sign of waiting, but it does not
  // start the count again either: a wait that blinks a cursor now and then
  // is still a wait.
  if (!quiet || idleAnnounced_) return;
  // The first 1000 quiet empty polls only count. The count then stays at 1000, so each later quiet
  // one idles.
  if (quietKeyPolls_ < kQuietKeyPolls) {
    ++quietKeyPolls_;
    return;
  }
  Idle(IdleKind::kKeyPoll);
  // Read again so that activity during the idle is not taken for the program's own work at the
  // next poll.
  pollActivity_ = Activity();
}

bool Machine::PolledRealTime(uint32_t micros) {
  if (clock_.GetKind() != Clock::Kind::kReal) return false;
  const uint64_t now = Activity();
  // The field starts at all ones, which keeps the first read from looking like a repeat.
  const bool spinning = now == timePollActivity_;
  timePollActivity_ = now;
  if (!spinning || micros == 0) return false;
  if (host_) {
    host_->Pause(micros);
  } else {
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
  }
  return true;
}

void HostLink::Pause(uint32_t micros) {
  std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

void Machine::Poll() {
  if (host_) host_->Poll();
}

int Machine::Run(const std::function<int()>& program) {
  // Stays in force until after RunAll, so exit routines can still use Pc().
  MachineScope scope(*this);
  int code = 0;
  try {
    code = program();
  } catch (const ProgramTerminated& t) {
    code = t.Code();
  } catch (const MachineFault& f) {
    std::fprintf(stderr, "quoll: machine fault: %s\n", f.what());
    code = kExitMachineFault;
  }
  int chainCode = exits_.RunAll();
  // A fault wins over whatever an exit routine reported; otherwise an exit
  // routine that ended the program decides only when the program had not.
  if (code == 0 && chainCode >= 0) code = chainCode;
  return code;
}

Machine& Machine::Current() {
  if (!current) throw MachineFault("no machine is current");
  return *current;
}

Machine* Machine::CurrentOrNull() { return current; }
void Machine::SetCurrent(Machine* machine) { current = machine; }

}  // namespace machine
