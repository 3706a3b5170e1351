/*
 * Keeps the machine's time of day, date and tick count for two kinds of clock. The real one adds
 * the steady time since construction to the time of day noted then; the virtual one adds
 * virtualElapsedMs_ to a fixed start and moves only through calls made here.
 */
#include "machine/clock.h"

#include <ctime>

namespace machine {

Clock::Clock(Kind kind) : kind_(kind), realStart_(std::chrono::steady_clock::now()) {
  if (kind_ == Kind::kReal) {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    realStartMsSinceMidnight_ =
        static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms);
  }
}

uint64_t Clock::ElapsedMs() const {
  if (kind_ == Kind::kVirtual) return virtualElapsedMs_;
  // The steady clock keeps elapsed time from running backwards when the host's time is set.
  auto d = std::chrono::steady_clock::now() - realStart_;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

uint32_t Clock::MicrosUntilNext(uint32_t periodMicros) const {
  if (kind_ == Kind::kVirtual || periodMicros == 0) return 0;
  auto d = std::chrono::steady_clock::now() - realStart_;
  const uint64_t micros =
      static_cast<uint64_t>(realStartMsSinceMidnight_) * 1000 +
      static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
  // The result lies between 1 and periodMicros: at 130000 microseconds with a period of 54925 the
  // remainder is 20150, so 34775 are left. Exactly on a multiple it is a whole period.
  return periodMicros - static_cast<uint32_t>(micros % periodMicros);
}

uint32_t Clock::MsSinceMidnight() const {
  uint64_t start = kind_ == Kind::kVirtual ? kVirtualStartMs : realStartMsSinceMidnight_;
  return static_cast<uint32_t>((start + ElapsedMs()) % kMsPerDay);
}

DosTime Clock::TimeOfDay() {
  // Without this step a program looping until the time changes would never finish in virtual time;
  // ten reads make one hundredth.
  if (kind_ == Kind::kVirtual) virtualElapsedMs_ += kReadStepMs;
  uint32_t ms = MsSinceMidnight();
  DosTime t{};
  t.hour = static_cast<uint8_t>(ms / 3600000);
  t.minute = static_cast<uint8_t>(ms / 60000 % 60);
  t.second = static_cast<uint8_t>(ms / 1000 % 60);
  t.hundredths = static_cast<uint8_t>(ms / 10 % 100);
  return t;
}

DosDate Clock::Today() const {
  std::tm local{};
  if (kind_ == Kind::kVirtual) {
    local.tm_year = 94;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 12;
    uint64_t days = (kVirtualStartMs + virtualElapsedMs_) / kMsPerDay;
    local.tm_mday += static_cast<int>(days);
    // timegm carries days past the month's end, so 31 June becomes 1 July, and gmtime_r fills in
    // the weekday; neither depends on the host's time zone.
    std::time_t t = timegm(&local);
    gmtime_r(&t, &local);
  } else {
    std::time_t t = std::time(nullptr);
    localtime_r(&t, &local);
  }
  return DosDate{static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
                 static_cast<uint8_t>(local.tm_mday), static_cast<uint8_t>(local.tm_wday)};
}

uint32_t Clock::BiosTicks() {
  // At 10:00 the count is 36000000 * 1573040 / 86400000 = 655433; the product needs 64 bits.
  if (kind_ == Kind::kVirtual) virtualElapsedMs_ += kReadStepMs;
  // The BIOS counts 1800B0h (1573040) ticks in a day.
  return static_cast<uint32_t>(static_cast<uint64_t>(MsSinceMidnight()) * 1573040 / kMsPerDay);
}

void Clock::OnIdle() {
  if (kind_ == Kind::kVirtual) virtualElapsedMs_ += kIdleStepMs;
}

void Clock::Advance(uint64_t ms) {
  if (kind_ == Kind::kVirtual) virtualElapsedMs_ += ms;
}

void Clock::AdvanceTo(uint64_t elapsedMs) {
  if (kind_ == Kind::kVirtual && elapsedMs > virtualElapsedMs_) virtualElapsedMs_ = elapsedMs;
}

}  // namespace machine
