// The virtual PC the program runs on. It owns memory, ports, the interrupt
// vectors, the DPMI host, the heap, the clock and every device and BIOS
// service, and it runs the program: Run() calls the program's main routine,
// ends it on Terminate(), runs the exit chain and returns the exit code.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "machine/clock.h"
#include "machine/dpmi.h"
#include "machine/exit_chain.h"
#include "machine/heap.h"
#include "machine/host_link.h"
#include "machine/interrupts.h"
#include "machine/machine_config.h"
#include "machine/memory.h"
#include "machine/ports.h"
#include "machine/registers.h"

namespace machine {

class Vga;
class VideoBios;
class KeyboardBios;
class MouseDriver;
class DosServices;
class Speaker;
class PrinterPorts;
class BiosClock;

class Machine {
 public:
  explicit Machine(MachineConfig config);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& Config() const { return config_; }

  Memory& Mem() { return memory_; }
  Ports& Io() { return ports_; }
  InterruptTable& Interrupts() { return interrupts_; }
  Dpmi& DpmiHost() { return *dpmi_; }
  Heap& ProgramHeap() { return heap_; }
  Clock& Time() { return clock_; }
  ExitChain& Exits() { return exits_; }

  Vga& Adapter() { return *vga_; }
  VideoBios& Video() { return *videoBios_; }
  KeyboardBios& Keyboard() { return *keyboard_; }
  MouseDriver& Mouse() { return *mouse_; }
  DosServices& Dos() { return *dos_; }
  Speaker& Beeper() { return *speaker_; }
  PrinterPorts& Printers() { return *printers_; }
  BiosClock& TimeBios() { return *biosClock_; }

  // What the program calls.
  void Intr(uint8_t number, Registers& regs) { interrupts_.Call(number, regs); }
  uint8_t In(uint16_t port) { return ports_.In8(port); }
  void Out(uint16_t port, uint8_t value) { ports_.Out8(port, value); }
  uint16_t InW(uint16_t port) { return ports_.In16(port); }
  void OutW(uint16_t port, uint16_t value) { ports_.Out16(port, value); }
  // A selector for a real-mode segment (B800h, A000h, 0040h), as DPMI
  // function 0002h gives it, and the segment behind a selector.
  Segment RealSegment(uint16_t segment);
  Segment Selector(uint16_t selector);
  // cli / sti. The machine runs the program on one thread, so this only
  // records the state (a test can check that a buffer change was guarded).
  void DisableInterrupts() { interruptsEnabled_ = false; }
  void EnableInterrupts() { interruptsEnabled_ = true; }
  bool InterruptsEnabled() const { return interruptsEnabled_; }

  // Ends the program with an exit code; never returns.
  [[noreturn]] void Terminate(int code);

  // What the program did that a loop which only polls does not: port and
  // video memory writes, DOS file work. Two polls with the same figure
  // had nothing but polling between them.
  uint64_t Activity() const { return memory_.VideoWrites() + ports_.Writes() + activity_; }
  void NoteActivity() { ++activity_; }
  // Int 16h status calls report here. A program that waits by polling
  // alone is taken as waiting after kQuietKeyPolls empty polls with no
  // activity since the poll before (counted since a key was last there);
  // each further such poll idles (IdleKind::kKeyPoll): a window sleeps until
  // the next event, a key script types its next key. Once the program has
  // announced an idle (int 28h, int 2Fh AX=1680h), it is known to say when
  // it waits, and status polls are never taken as a wait again: a long job
  // that checks for an abort key between invisible steps (the image store,
  // computing) runs on without idling.
  static constexpr int kQuietKeyPolls = 1000;
  void PolledForKey(bool keyWaiting);
  // A read of the real clock (DOS time, BIOS ticks) or of the retrace bit
  // that reports a state which lasts `micros` more: when nothing was done
  // since the last such read the program is spinning, and the host pauses
  // until the state changes. True when it paused. The virtual clock never
  // pauses (it advances as it is read).
  bool PolledRealTime(uint32_t micros);

  // The host side.
  void SetHost(HostLink* host) { host_ = host; }
  HostLink* Host() const { return host_; }
  void Idle(IdleKind kind);
  void Poll();

  // Runs the program's main routine and returns the process exit code: the
  // routine's result, or the code it terminated with, after the exit chain
  // ran. A machine fault ends with kExitMachineFault and a message on stderr.
  int Run(const std::function<int()>& program);

  // The machine the program of this thread runs on (set while Run() runs
  // and by MachineScope in tests).
  static Machine& Current();
  static Machine* CurrentOrNull();
  static void SetCurrent(Machine* machine);

 private:
  MachineConfig config_;
  Memory memory_;
  Ports ports_;
  InterruptTable interrupts_;
  Heap heap_;
  Clock clock_;
  ExitChain exits_;
  std::unique_ptr<Dpmi> dpmi_;
  std::unique_ptr<Vga> vga_;
  std::unique_ptr<VideoBios> videoBios_;
  std::unique_ptr<KeyboardBios> keyboard_;
  std::unique_ptr<MouseDriver> mouse_;
  std::unique_ptr<DosServices> dos_;
  std::unique_ptr<Speaker> speaker_;
  std::unique_ptr<PrinterPorts> printers_;
  std::unique_ptr<BiosClock> biosClock_;
  HostLink* host_ = nullptr;
  bool interruptsEnabled_ = true;
  uint64_t activity_ = 0;
  uint64_t pollActivity_ = 0;  // Activity() at the last key poll
  int quietKeyPolls_ = 0;
  bool idleAnnounced_ = false;                // the program has made a DOS idle call
  uint64_t timePollActivity_ = ~uint64_t{0};  // Activity() at the last time poll
};

// The machine the running program talks to: the PC it was written for.
inline Machine& Pc() { return Machine::Current(); }

// Makes a machine current for the lifetime of the scope (tests, the host).
class MachineScope {
 public:
  explicit MachineScope(Machine& m) : previous_(Machine::CurrentOrNull()) {
    Machine::SetCurrent(&m);
  }
  ~MachineScope() { Machine::SetCurrent(previous_); }
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;

 private:
  Machine* previous_;
};

}  // namespace machine
