// What the machine asks of the host it runs on: to be told when the program
// idles (so that a window can show the screen and take events, and a key
// script can type its next key), and to be polled now and then while the
// program computes (so that a window stays responsive).
#pragma once

namespace machine {

enum class IdleKind {
  kKeyWait,  // int 16h read from an empty buffer
  kDosIdle,  // int 28h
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
};

}  // namespace machine
