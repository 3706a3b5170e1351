// The port values each adapter's bank switch sends, seen by a device that
// records every write in place of the chip.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "display/adapters.h"
#include "display/bank_switch.h"
#include "machine/machine.h"
#include "machine/vga.h"

namespace display {
namespace {

using Write = std::pair<uint16_t, uint8_t>;

struct PortRecorder : machine::PortDevice {
  std::vector<Write> writes;
  std::map<uint16_t, uint8_t> reads;  // what a read of a port returns
  uint8_t In(uint16_t port) override {
    auto it = reads.find(port);
    return it == reads.end() ? 0xFF : it->second;
  }
  void Out(uint16_t port, uint8_t value) override { writes.emplace_back(port, value); }
};

struct Case {
  int adapter;
  uint16_t bank;
  std::vector<Write> expected;
};

class BankPortTest : public ::testing::TestWithParam<Case> {};

TEST_P(BankPortTest, WritesTheChipsRegisters) {
  const Case& c = GetParam();
  machine::MachineConfig config;
  config.heapBytes = 1 << 20;
  machine::Machine pc(config);
  machine::MachineScope scope(pc);
  PortRecorder rec;
  rec.reads[0x3CC] = 0x43;  // misc output with the Video Seven page bit clear
  pc.Io().Claim(0x3C0, 0x3DF, &rec);
  pc.Io().Claim(0x1CE, 0x1CF, &rec);
  ResetAdapterTables();
  SelectAdapter(static_cast<uint16_t>(c.adapter));
  ForgetVideoSevenBank();
  SetBank(c.bank);
  EXPECT_EQ(rec.writes, c.expected);
  // A second switch to the same bank: only Video Seven skips it.
  rec.writes.clear();
  SetBank(c.bank);
  if (c.adapter == kVideoSeven) {
    EXPECT_TRUE(rec.writes.empty());
  } else {
    EXPECT_EQ(rec.writes, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, BankPortTest,
    ::testing::Values(
        Case{kVgaStandard, 0, {}}, Case{kTsengEt3000, 5, {{0x3CD, 0x6D}}},
        Case{kTsengEt4000, 5, {{0x3CD, 0x55}}}, Case{kSpeedStar24, 15, {{0x3CD, 0xFF}}},
        // Bank 25h: low nibble to 3CDh twice over, bits 5-4 to 3CBh, the
        // other 3CBh bits kept.
        Case{kDynamiteW32, 0x25, {{0x3CD, 0x55}, {0x3CB, 0xEE}}},
        Case{kVideoSeven,
             6,
             {{0x3C4, 0xF9},
              {0x3C5, 0x00},
              {0x3C2, 0x63},
              {0x3C4, 0xF6},
              {0x3C4, 0xF6},
              {0x3C5, 0xF5}}},
        Case{kAti, 5, {{0x1CE, 0xB2}, {0x1CE, 0xB2}, {0x1CF, 0xEB}}},
        Case{kAtiVgaWonderXl, 1, {{0x1CE, 0xB2}, {0x1CE, 0xB2}, {0x1CF, 0xE3}}},
        Case{kTrident8800, 0, {{0x3C4, 0x0E}, {0x3C5, 0x02}}},
        Case{kTrident8900, 3, {{0x3C4, 0x0E}, {0x3C5, 0x01}}},
        Case{kParadise, 5, {{0x3CE, 0x0F}, {0x3CF, 0x05}, {0x3CE, 0x09}, {0x3CF, 0x50}}},
        Case{kSpeedStar24X, 2, {{0x3CE, 0x0F}, {0x3CF, 0x05}, {0x3CE, 0x09}, {0x3CF, 0x20}}},
        Case{kOak, 5, {{0x3DF, 0x55}}}));

}  // namespace
}  // namespace display

namespace display {
namespace {

// The same switches on the emulated chips: the register reads back what
// was sent, and the window shows that bank.
TEST(BankOnChipTest, RegistersReadBackAndTheWindowMoves) {
  struct Case {
    int adapter;
    uint16_t mode;
    uint16_t bank;
    uint16_t port;
    int index;  // -1: a plain port
    uint8_t value;
  };
  for (Case c :
       {Case{kTsengEt4000, 0x2E, 5, 0x3CD, -1, 0x55}, Case{kTsengEt3000, 0x2E, 5, 0x3CD, -1, 0x6D},
        Case{kTrident8900, 0x5D, 0, 0x3C4, 0x0E, 0x00},
        Case{kTrident8900, 0x5D, 6, 0x3C4, 0x0E, 0x06}}) {
    machine::MachineConfig config;
    config.adapter = c.adapter;
    config.heapBytes = 1 << 20;
    machine::Machine pc(config);
    machine::MachineScope scope(pc);
    ResetAdapterTables();
    SelectAdapter(static_cast<uint16_t>(c.adapter));
    const AdapterDef& a = CurrentAdapter.def;
    for (uint16_t i = 0; i < a.modeCount; ++i) {
      if (a.modeTable[i].modeNumber == c.mode && a.modeTable[i].Depth() == 8) {
        ASSERT_TRUE(a.setMode(a.modeTable[i]));
      }
    }
    SetBank(c.bank);
    if (c.index < 0) {
      EXPECT_EQ(pc.In(c.port), c.value) << c.adapter;
    } else {
      pc.Out(c.port, static_cast<uint8_t>(c.index));
      EXPECT_EQ(pc.In(static_cast<uint16_t>(c.port + 1)), c.value) << c.adapter;
    }
    pc.Mem().Write8(0xA0000 + 0x42, 0xE7);
    EXPECT_EQ(pc.Adapter().Vram().Linear(c.bank * 0x10000u + 0x42), 0xE7) << c.adapter;
  }
}

}  // namespace
}  // namespace display
