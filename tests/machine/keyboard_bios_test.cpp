#include <gtest/gtest.h>

#include <vector>

#include "machine/fault.h"
#include "machine/keyboard.h"
#include "machine/machine.h"

namespace machine {
namespace {

constexpr uint32_t kBda = Memory::kBiosDataArea;

MachineConfig TestConfig() {
  MachineConfig c;
  c.heapBytes = 1 << 20;
  return c;
}

uint16_t ReadKey(Machine& m, uint8_t function = 0x00) {
  Registers r;
  r.SetAH(function);
  m.Intr(0x16, r);
  return r.ax;
}

// Int 16h 01h: the waiting key, or -1 when ZF says the buffer is empty.
int PeekKey(Machine& m, uint8_t function = 0x01) {
  Registers r;
  r.SetAH(function);
  r.ax = static_cast<uint16_t>(function << 8);
  m.Intr(0x16, r);
  return r.Zero() ? -1 : r.ax;
}

// Types a key whenever the program waits for one, from a list.
struct ListHost : HostLink {
  Machine& m;
  std::vector<uint16_t> keys;
  int waits = 0;
  ListHost(Machine& machine, std::vector<uint16_t> k) : m(machine), keys(std::move(k)) {}
  void Idle(IdleKind kind) override {
    ++waits;
    EXPECT_EQ(kind, IdleKind::kKeyWait);
    if (keys.empty()) m.Terminate(3);
    m.Keyboard().TypeKey(keys.front());
    keys.erase(keys.begin());
  }
};

TEST(KeyboardBiosTest, BufferPointersAreSetUpAsOnAPc) {
  Machine m(TestConfig());
  EXPECT_EQ(m.Mem().Read16(kBda + 0x1A), 0x1E);
  EXPECT_EQ(m.Mem().Read16(kBda + 0x1C), 0x1E);
  EXPECT_EQ(m.Mem().Read16(kBda + 0x80), 0x1E);
  EXPECT_EQ(m.Mem().Read16(kBda + 0x82), 0x3E);
}

TEST(KeyboardBiosTest, FifteenKeysFitAndTheSixteenthIsDropped) {
  Machine m(TestConfig());
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(m.Keyboard().TypeKey(static_cast<uint16_t>(0x1E61 + i)));
  EXPECT_FALSE(m.Keyboard().TypeKey(0x011B));
  EXPECT_EQ(m.Keyboard().BufferedKeys(), 15);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(ReadKey(m), 0x1E61 + i);
  EXPECT_EQ(PeekKey(m), -1);
}

TEST(KeyboardBiosTest, BufferWrapsAfterTheWordAt003C) {
  Machine m(TestConfig());
  // Start near the end, as after a long session.
  m.Mem().Write16(kBda + 0x1A, 0x3A);
  m.Mem().Write16(kBda + 0x1C, 0x3A);
  for (uint16_t k : {0x1071, 0x1177, 0x1265, 0x1372}) m.Keyboard().TypeKey(k);
  EXPECT_EQ(m.Mem().Read16(kBda + 0x3A), 0x1071);
  EXPECT_EQ(m.Mem().Read16(kBda + 0x3C), 0x1177);
  EXPECT_EQ(m.Mem().Read16(kBda + 0x1E), 0x1265);  // wrapped to the start
  EXPECT_EQ(m.Mem().Read16(kBda + 0x1C), 0x22);
  EXPECT_EQ(m.Keyboard().BufferedKeys(), 4);
  for (uint16_t k : {0x1071, 0x1177, 0x1265, 0x1372}) EXPECT_EQ(ReadKey(m), k);
  EXPECT_EQ(m.Mem().Read16(kBda + 0x1A), 0x22);
  // Full with the tail just behind the head across the wrap: head 22h, tail 20h.
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(m.Keyboard().TypeKey(0x2064));
  EXPECT_EQ(m.Mem().Read16(kBda + 0x1C), 0x20);
  EXPECT_FALSE(m.Keyboard().TypeKey(0x2064));
}

TEST(KeyboardBiosTest, KeysStuffedOrTrimmedThroughTheBiosDataAreaCount) {
  Machine m(TestConfig());
  // Stuff a key as a program does: word at the tail, tail + 2.
  m.Mem().Write16(kBda + 0x1E, 0x011B);
  m.Mem().Write16(kBda + 0x1C, 0x20);
  EXPECT_EQ(PeekKey(m), 0x011B);
  EXPECT_EQ(PeekKey(m), 0x011B);  // 01h leaves the key in the buffer
  m.Keyboard().TypeKey(0x1C0D);
  EXPECT_EQ(m.Mem().Read16(kBda + 0x20), 0x1C0D);
  // Trim the newest key: tail back by 2.
  m.Mem().Write16(kBda + 0x1C, 0x20);
  EXPECT_EQ(ReadKey(m), 0x011B);
  EXPECT_EQ(PeekKey(m), -1);
}

TEST(KeyboardBiosTest, ReadFromAnEmptyBufferWaitsThroughTheHost) {
  Machine m(TestConfig());
  ListHost host(m, {0x1C0D});
  m.SetHost(&host);
  EXPECT_EQ(ReadKey(m), 0x1C0D);
  EXPECT_EQ(host.waits, 1);
  // The extended read waits the same way; the host ends the program.
  EXPECT_THROW(ReadKey(m, 0x10), ProgramTerminated);
  EXPECT_EQ(host.waits, 2);
}

TEST(KeyboardBiosTest, WithoutAHostAWaitForAKeyIsAFault) {
  Machine m(TestConfig());
  EXPECT_THROW(ReadKey(m), MachineFault);
}

TEST(KeyboardBiosTest, StandardFunctionsHideEnhancedKeysExtendedOnesShowThem) {
  struct Case {
    uint16_t stored;
    int standard;  // what 00h/01h give, -1 when they drop the key
    uint16_t extended;
  };
  const Case cases[] = {
      {0x48E0, 0x4800, 0x48E0},  // grey Up
      {0xE00D, 0x1C0D, 0xE00D},  // keypad Enter
      {0xE02F, 0x352F, 0xE02F},  // keypad slash
      {0x8500, -1, 0x8500},      // F11
      {0x1AF0, -1, 0x1AF0},      // Alt-[ of the enhanced keyboard
      {0x4800, 0x4800, 0x4800},
      {0x00E1, 0x00E1, 0x00E1},  // a character typed with Alt and the keypad
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Machine m(TestConfig());
    m.Keyboard().TypeKey(c.stored);
    m.Keyboard().TypeKey(0x3920);
    EXPECT_EQ(PeekKey(m, 0x11), c.extended);
    EXPECT_EQ(PeekKey(m), c.standard < 0 ? 0x3920 : c.standard);
    EXPECT_EQ(ReadKey(m), c.standard < 0 ? 0x3920 : c.standard);
  }
}

TEST(KeyboardBiosTest, HookedInt16ChainsToTheBios) {
  Machine m(TestConfig());
  ListHost host(m, {0x2D78});
  m.SetHost(&host);
  InterruptVector bios = m.Interrupts().Get(0x16);
  std::vector<uint8_t> seen;
  m.Interrupts().Set(0x16, [&, bios](Registers& r) {
    seen.push_back(r.AH());
    (*bios)(r);
  });
  m.Keyboard().TypeKey(0x1E61);
  EXPECT_EQ(PeekKey(m), 0x1E61);
  EXPECT_EQ(ReadKey(m), 0x1E61);
  EXPECT_EQ(ReadKey(m), 0x2D78);  // waited inside the BIOS
  EXPECT_EQ(seen, (std::vector<uint8_t>{0x01, 0x00, 0x00}));
  m.Interrupts().Set(0x16, bios);
  EXPECT_EQ(PeekKey(m), -1);
}

TEST(KeyboardBiosTest, ShiftFlagsAndStoringAKey) {
  Machine m(TestConfig());
  m.Keyboard().SetShiftFlags(KeyboardBios::kLeftShift | KeyboardBios::kNumLock);
  EXPECT_EQ(m.Mem().Read8(kBda + 0x17), 0x22);
  Registers r;
  r.SetAH(0x02);
  m.Intr(0x16, r);
  EXPECT_EQ(r.AL(), 0x22);
  // A program sets the flags itself (clears Num Lock).
  m.Mem().Write8(kBda + 0x17, 0x02);
  r.SetAH(0x12);
  m.Intr(0x16, r);
  EXPECT_EQ(r.AL(), 0x02);
  // 05h stores a key, AL = 1 when the buffer is full.
  r.SetAH(0x05);
  r.cx = 0x3B00;
  m.Intr(0x16, r);
  EXPECT_EQ(r.AL(), 0);
  EXPECT_EQ(ReadKey(m), 0x3B00);
  for (int i = 0; i < 15; ++i) m.Keyboard().TypeKey(0x3920);
  r.SetAH(0x05);
  m.Intr(0x16, r);
  EXPECT_EQ(r.AL(), 1);
}

}  // namespace
}  // namespace machine
