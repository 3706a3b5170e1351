// The PC's clock. With a window it follows real time. Without a display it
// is virtual: it starts every run at the same moment and advances only when
// the program idles (int 28h, waiting for a key) or reads the time while it
// polls, so waits of any length take no real time and repeat exactly.
#pragma once

#include <chrono>
#include <cstdint>

namespace machine {

struct DosDate {
  uint16_t year;
  uint8_t month, day, weekday;  // weekday 0 = Sunday
};

struct DosTime {
  uint8_t hour, minute, second, hundredths;
};

class Clock {
 public:
  enum class Kind { kReal, kVirtual };

  static constexpr uint32_t kMsPerDay = 86400000;
  static constexpr uint32_t kIdleStepMs = 10;  // one hundredth per idle call
  static constexpr uint32_t kReadStepMs = 1;   // a polled time read

  explicit Clock(Kind kind);

  Kind GetKind() const { return kind_; }

  // Time of day, read by the program (int 21h 2Ch, int 1Ah): in virtual
  // time every read moves the clock on by kReadStepMs.
  DosTime TimeOfDay();
  DosDate Today() const;
  // 18.2 ticks per second since midnight, as at 0040:006C.
  uint32_t BiosTicks();

  // Machine time passed since the start, without advancing it.
  uint64_t ElapsedMs() const;
  // Real time only: microseconds until the time of day next reaches a
  // multiple of `periodMicros` (0 for the virtual clock).
  uint32_t MicrosUntilNext(uint32_t periodMicros) const;

  void OnIdle();                    // virtual time: + kIdleStepMs
  void Advance(uint64_t ms);        // virtual time only
  void AdvanceTo(uint64_t elapsedMs);  // virtual time only, never backwards

  // The virtual clock's start: 1994-06-15, 10:00:00.00.
  static constexpr uint32_t kVirtualStartMs = 10u * 3600u * 1000u;

 private:
  uint32_t MsSinceMidnight() const;

  Kind kind_;
  uint64_t virtualElapsedMs_ = 0;
  std::chrono::steady_clock::time_point realStart_;
  uint32_t realStartMsSinceMidnight_ = 0;
};

}  // namespace machine
