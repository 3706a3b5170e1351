#include "machine/bios_clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "machine/machine.h"

namespace machine {

namespace {
constexpr uint32_t kTicksPerDay = 0x1800B0;

uint8_t Bcd(int value) { return static_cast<uint8_t>((value / 10) << 4 | (value % 10)); }

uint32_t MsToTicks(uint64_t msSinceMidnight) {
  return static_cast<uint32_t>(msSinceMidnight * kTicksPerDay / Clock::kMsPerDay);
}
}  // namespace

BiosClock::BiosClock(Machine& machine) : machine_(machine), lastDate_(machine.Time().Today()) {
  machine_.Interrupts().Set(0x1A, [this](Registers& r) { Int1A(r); });
  Refresh();
}

uint32_t BiosClock::TicksNow() const {
  Clock& clock = machine_.Time();
  if (clock.GetKind() == Clock::Kind::kVirtual) {
    return MsToTicks((Clock::kVirtualStartMs + clock.ElapsedMs()) % Clock::kMsPerDay);
  }
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return MsToTicks(
      static_cast<uint64_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms));
}

void BiosClock::NoteDay() {
  DosDate today = machine_.Time().Today();
  if (today.day != lastDate_.day || today.month != lastDate_.month ||
      today.year != lastDate_.year) {
    machine_.Mem().Write8(Memory::kBiosDataArea + kMidnightFlag, 1);
    lastDate_ = today;
  }
}

void BiosClock::Refresh() {
  NoteDay();
  machine_.Mem().Write32(Memory::kBiosDataArea + kTickCount, TicksNow());
}

void BiosClock::Int1A(Registers& r) {
  Memory& m = machine_.Mem();
  switch (r.AH()) {
    case 0x00: {
      machine_.Poll();
      // A loop that waits on the ticks sleeps in steps of a hundredth.
      machine_.PolledRealTime(std::min<uint32_t>(machine_.Time().MicrosUntilNext(54925), 10000));
      uint32_t ticks = machine_.Time().BiosTicks();
      NoteDay();
      m.Write32(Memory::kBiosDataArea + kTickCount, ticks);
      r.cx = static_cast<uint16_t>(ticks >> 16);
      r.dx = static_cast<uint16_t>(ticks);
      // The flag says a midnight passed since the last read; reading clears it.
      r.SetAL(m.Read8(Memory::kBiosDataArea + kMidnightFlag));
      m.Write8(Memory::kBiosDataArea + kMidnightFlag, 0);
      break;
    }
    case 0x02: {
      machine_.Poll();
      DosTime t = machine_.Time().TimeOfDay();
      r.SetCH(Bcd(t.hour));
      r.SetCL(Bcd(t.minute));
      r.SetDH(Bcd(t.second));
      r.SetDL(0);  // no daylight saving
      r.SetCarry(false);
      break;
    }
    case 0x04: {
      DosDate d = machine_.Time().Today();
      r.SetCH(Bcd(d.year / 100));
      r.SetCL(Bcd(d.year % 100));
      r.SetDH(Bcd(d.month));
      r.SetDL(Bcd(d.day));
      r.SetCarry(false);
      break;
    }
    default:
      // Setting the clock (01h, 03h, 05h) and the alarm would change the
      // host's time; the machine refuses as a PC without a real-time clock does.
      r.SetCarry(true);
      break;
  }
}

}  // namespace machine
