/*
 * Plays the PC speaker through its ports: the timer's channel 2 sets the pitch and port 61h
 * switches the sound. The speaker logs each change with its time on the virtual clock, and the
 * test reads that log afterwards.
 */
#include <gtest/gtest.h>

#include "machine/machine.h"
#include "machine/speaker.h"

namespace machine {
namespace {

MachineConfig TestConfig() {
  MachineConfig c;
  c.heapBytes = 1 << 20;
  return c;
}

void SetTone(Machine& m, uint16_t divisor) {
  m.Out(0x43, 0xB6);  // channel 2, low then high byte, square wave
  // The low byte has to go first: 1193 is 04A9h, sent as A9h and then 04h.
  m.Out(0x42, static_cast<uint8_t>(divisor));
  m.Out(0x42, static_cast<uint8_t>(divisor >> 8));
}

TEST(SpeakerTest, SoundsWhileBothBitsOfPort61AreSetAtTheTimersFrequency) {
  Machine m(TestConfig());
  SetTone(m, 1193);  // about 1000 Hz
  EXPECT_FALSE(m.Beeper().Sounding());
  m.Time().Advance(500);
  m.Out(0x61, static_cast<uint8_t>(m.In(0x61) | 0x03));
  ASSERT_TRUE(m.Beeper().Sounding());
  // The timer's 1193182 Hz divided by 1193 gives 1000.15 Hz.
  EXPECT_NEAR(m.Beeper().FrequencyHz(), 1000.15, 0.01);
  m.Time().Advance(250);
  SetTone(m, 2386);  // a new tone while sounding
  m.Time().Advance(250);
  m.Out(0x61, static_cast<uint8_t>(m.In(0x61) & ~0x03));
  m.Out(0x61, 0x01);  // the gate alone makes no sound
  const auto& tones = m.Beeper().Tones();
  // On at 500, new pitch at 750, off at 1000. Neither the divisor set during silence nor the final
  // gate-only write adds an entry.
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones[0].atMs, 500u);
  EXPECT_TRUE(tones[0].on);
  EXPECT_EQ(tones[1].atMs, 750u);
  EXPECT_NEAR(tones[1].frequencyHz, 500.08, 0.01);
  EXPECT_EQ(tones[2].atMs, 1000u);
  EXPECT_FALSE(tones[2].on);
}

TEST(SpeakerTest, Port61KeepsItsBitsAndTogglesTheRefreshBit) {
  Machine m(TestConfig());
  m.Out(0x61, 0x03);
  // The declarators are evaluated in order, so b is the later read and finds bit 4 flipped.
  uint8_t a = m.In(0x61), b = m.In(0x61);
  EXPECT_EQ(a & 0x03, 0x03);
  EXPECT_NE(a & 0x10, b & 0x10);
}

}  // namespace
}  // namespace machine
