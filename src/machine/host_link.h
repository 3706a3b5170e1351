// What the machine asks of the host it runs on: to be told when the program
// idles (so that a window can show the screen and take events, and a key
// script can type its next key), and to be polled now and then while the
// program computes (so that a window stays responsive).
#pragma once

#include <cstdint>

namespace machine {

enum class IdleKind {
  kKeyWait,  // int 16h read from an empty buffer
  kDosIdle,  // int 28h
  kKeyPoll,  // int 16h status, again and again with nothing done between
};

class HostLink {
 public:
  virtual ~HostLink() = default;
  // The program waits. The host may type a key, let time pass, or end the
  // program (Machine::Terminate).
  virtual void Idle(IdleKind kind) = 0;
  // Called from polls (key pressed?, clock reads, retrace waits); a host
  // rate-limits what it does here.
  virtual void Poll() {}
  // The program spins on the real clock or the retrace bit: nothing it
  // polls changes before `micros` have passed. The host lets the time pass
  // without spending it (a window keeps taking events meanwhile).
  virtual void Pause(uint32_t micros);
  // The program has ended with this exit code (after its exit routines).
  virtual void ProgramEnded(int exitCode) {}
};

}  // namespace machine
