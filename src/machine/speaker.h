// The PC speaker: port 61h bits 0 (timer 2 gate) and 1 (speaker data) and
// timer channel 2 of the PIT (ports 42h, 43h), which sets the tone. The
// speaker sounds when both bits are set; every change of the tone (on, off,
// another frequency) is recorded with the machine time, so a test can check
// what a program played and a window can play it.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/ports.h"

namespace machine {

class Machine;

class Speaker : public PortDevice {
 public:
  static constexpr double kPitHz = 1193182.0;

  struct Tone {
    uint64_t atMs;  // machine time of the change
    bool on;
    double frequencyHz;  // the tone's frequency while on (0 when off)
  };

  explicit Speaker(Machine& machine);
  ~Speaker() override;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  bool Sounding() const { return sounding_; }
  double FrequencyHz() const;
  const std::vector<Tone>& Tones() const { return tones_; }

 private:
  void Update();

  Machine& machine_;
  uint8_t port61_ = 0;
  uint16_t divisor_ = 0;    // 0 stands for 65536
  uint8_t accessMode_ = 3;  // 1 low byte, 2 high byte, 3 low then high
  bool highByteNext_ = false;
  bool readHighNext_ = false;
  bool refreshToggle_ = false;
  bool sounding_ = false;
  double soundingHz_ = 0;
  std::vector<Tone> tones_;
};

}  // namespace machine
