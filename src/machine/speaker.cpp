/*
 * Turns writes to the speaker's gate bits and timer 2's divisor into a list of timed tone changes.
 * Out stores the new state and Update compares the resulting tone with the last one recorded. A
 * mode write to 43h also resets which divisor byte comes next, so it belongs before the bytes
 * written to 42h.
 */
#include "machine/speaker.h"

#include "machine/machine.h"

namespace machine {

namespace {
constexpr uint16_t kTimer2 = 0x42;
constexpr uint16_t kTimerControl = 0x43;
constexpr uint16_t kSystemControl = 0x61;
constexpr uint8_t kGate2 = 0x01;
constexpr uint8_t kSpeakerData = 0x02;
constexpr uint8_t kRefreshToggle = 0x10;
constexpr uint8_t kTimer2Output = 0x20;
}  // namespace

Speaker::Speaker(Machine& machine) : machine_(machine) {
  machine_.Io().Claim(kTimer2, kTimerControl, this);
  machine_.Io().Claim(kSystemControl, kSystemControl, this);
}

Speaker::~Speaker() { machine_.Io().Release(this); }

// A divisor of 1193 gives about 1000 Hz; 0, taken as 65536, gives about 18.2 Hz.
double Speaker::FrequencyHz() const { return kPitHz / (divisor_ == 0 ? 65536.0 : divisor_); }

uint8_t Speaker::In(uint16_t port) {
  if (port == kSystemControl) {
    // Bit 4 flips with every memory refresh; programs time short delays by it.
    refreshToggle_ = !refreshToggle_;
    return static_cast<uint8_t>((port61_ & (kGate2 | kSpeakerData)) |
                                (refreshToggle_ ? kRefreshToggle : 0) |
                                ((port61_ & kGate2) ? kTimer2Output : 0));
  }
  if (port == kTimer2) {
    uint8_t value = static_cast<uint8_t>(readHighNext_ ? divisor_ >> 8 : divisor_);
    if (accessMode_ == 3) readHighNext_ = !readHighNext_;
    return value;
  }
  return 0xFF;  // the control port cannot be read
}

void Speaker::Out(uint16_t port, uint8_t value) {
  if (port == kSystemControl) {
    port61_ = value;
  } else if (port == kTimerControl) {
    // B6h, for example, selects channel 2 (bits 7-6) and access mode 3, low then high (bits 5-4).
    if ((value >> 6) != 2) return;  // another channel
    uint8_t access = (value >> 4) & 3;
    if (access == 0) return;  // a counter latch command
    accessMode_ = access;
    highByteNext_ = access == 2;
    readHighNext_ = access == 2;
  } else if (port == kTimer2) {
    if (highByteNext_) {
      divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
    } else {
      divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
    }
    // With A9h then 04h written, the first byte only sets this flag and returns; the second
    // completes 04A9h = 1193 and reaches Update.
    if (accessMode_ == 3) highByteNext_ = !highByteNext_;
    // In the low-then-high mode the counter takes its value with the high byte.
    if (accessMode_ == 3 && highByteNext_) return;
  }
  Update();
}

void Speaker::Update() {
  bool on = (port61_ & (kGate2 | kSpeakerData)) == (kGate2 | kSpeakerData);
  double hz = on ? FrequencyHz() : 0;
  // The pitch counts as 0 while silent, so changing the divisor with the speaker off records
  // nothing.
  if (on == sounding_ && hz == soundingHz_) return;
  sounding_ = on;
  soundingHz_ = hz;
  tones_.push_back(Tone{machine_.Time().ElapsedMs(), on, hz});
}

}  // namespace machine
