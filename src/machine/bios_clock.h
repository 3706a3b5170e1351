// The BIOS time services (int 1Ah) and the tick count in the BIOS data area
// (0040:006C, with the midnight flag at 0040:0070). A PC's timer interrupt
// keeps the count running; here it is brought up to date whenever the
// program reads the time through int 1Ah or idles, so a program that watches
// 0040:006C while it waits sees it move.
#pragma once

#include <cstdint>

#include "machine/clock.h"
#include "machine/registers.h"

namespace machine {

class Machine;

class BiosClock {
 public:
  static constexpr uint16_t kTickCount = 0x6C;  // offsets from 0040h
  static constexpr uint16_t kMidnightFlag = 0x70;

  explicit BiosClock(Machine& machine);

  // Writes the current tick count to 0040:006C without moving the clock on.
  void Refresh();
  void Int1A(Registers& regs);

 private:
  uint32_t TicksNow() const;
  void NoteDay();

  Machine& machine_;
  DosDate lastDate_{};
};

}  // namespace machine
