// Each chip's bank registers, decoded as the chip decodes them: what a byte
// written at A000h lands on in video memory, and what a read there returns.
#include <gtest/gtest.h>

#include <functional>

#include "machine/machine.h"
#include "machine/vga.h"
#include "machine/video_bios.h"

namespace machine {
namespace {

MachineConfig ConfigFor(int adapter) {
  MachineConfig c;
  c.adapter = adapter;
  c.heapBytes = 1 << 20;
  return c;
}

void Video(Machine& pc, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  pc.Intr(0x10, r);
}

struct BankCase {
  const char* name;
  int adapter;
  std::function<void(Machine&)> setMode;
  std::function<void(Machine&)> selectBanks;
  uint32_t writeBase, readBase;
  // For chips with a separate read bank: selects a write bank where the
  // read bank of selectBanks lies.
  std::function<void(Machine&)> writeAtReadBank = nullptr;
};

class ChipBankTest : public ::testing::TestWithParam<BankCase> {};

TEST_P(ChipBankTest, WindowReachesTheSelectedBanks) {
  const BankCase& c = GetParam();
  Machine pc(ConfigFor(c.adapter));
  MachineScope scope(pc);
  c.setMode(pc);
  if (c.writeAtReadBank) {
    c.writeAtReadBank(pc);
    pc.Mem().Write8(0xA0000 + 0x1234, 0x5A);
  }
  c.selectBanks(pc);
  pc.Mem().Write8(0xA0000 + 0x1234, 0xAB);
  const VideoMemory& vram = pc.Adapter().Vram();
  EXPECT_EQ(vram.Linear(c.writeBase + 0x1234), 0xAB);
  if (c.writeAtReadBank) {
    EXPECT_EQ(vram.Linear(c.readBase + 0x1234), 0x5A);
    EXPECT_EQ(pc.Mem().Read8(0xA0000 + 0x1234), 0x5A);
  } else {
    EXPECT_EQ(pc.Mem().Read8(0xA0000 + 0x1234), 0xAB);
  }
  // The write did not land in the first 64 KB.
  if (c.writeBase != 0) {
    EXPECT_EQ(vram.Linear(0x1234), 0);
  }
}

auto Bios(uint8_t mode) {
  return [mode](Machine& pc) { Video(pc, mode); };
}

INSTANTIATE_TEST_SUITE_P(
    Chips, ChipBankTest,
    ::testing::Values(
        BankCase{"Et3000", 1, Bios(0x2E), [](Machine& pc) { pc.Out(0x3CD, 0x40 | 5 | (3 << 3)); },
                 5 * 0x10000u, 3 * 0x10000u, [](Machine& pc) { pc.Out(0x3CD, 0x40 | 3); }},
        BankCase{"Et4000", 2, Bios(0x2E), [](Machine& pc) { pc.Out(0x3CD, 0x35); }, 5 * 0x10000u,
                 3 * 0x10000u, [](Machine& pc) { pc.Out(0x3CD, 0x03); }},
        BankCase{"W32", 16, Bios(0x3F),
                 [](Machine& pc) {
                   pc.Out(0x3CD, 0x55);
                   pc.Out(0x3CB, 0x21);
                 },
                 0x15 * 0x10000u, 0x25 * 0x10000u,
                 [](Machine& pc) {
                   pc.Out(0x3CD, 0x05);
                   pc.Out(0x3CB, 0x02);
                 }},
        BankCase{"VideoSeven", 3, [](Machine& pc) { Video(pc, 0x6F05, 0x67); },
                 [](Machine& pc) {
                   pc.OutW(0x3C4, 0xEA06);
                   pc.OutW(0x3C4, 0x01F9);
                   pc.Out(0x3C2, static_cast<uint8_t>(pc.In(0x3CC) | 0x20));
                   pc.OutW(0x3C4, 0x05F6);
                 },
                 7 * 0x10000u, 7 * 0x10000u},
        BankCase{"Ati", 4, Bios(0x62), [](Machine& pc) { pc.OutW(0x1CE, (5 << 9) | 0xB2); },
                 5 * 0x10000u, 5 * 0x10000u},
        BankCase{"Trident", 6, Bios(0x5D),
                 [](Machine& pc) {
                   pc.Out(0x3C4, 0x0B);
                   (void)pc.In(0x3C5);  // the new register set
                   pc.OutW(0x3C4, ((5 ^ 2) << 8) | 0x0E);
                   pc.OutW(0x3CE, (1 << 8) | 0x0F);
                   pc.OutW(0x3CE, ((3 ^ 2) << 8) | 0x0E);
                 },
                 5 * 0x10000u, 3 * 0x10000u,
                 [](Machine& pc) {
                   pc.Out(0x3C4, 0x0B);
                   (void)pc.In(0x3C5);
                   pc.OutW(0x3C4, ((3 ^ 2) << 8) | 0x0E);
                 }},
        BankCase{"Paradise", 7, Bios(0x5F),
                 [](Machine& pc) {
                   pc.OutW(0x3CE, 0x050F);
                   pc.OutW(0x3CE, 0x1109);
                 },
                 0x11 * 0x1000u, 0x11 * 0x1000u},
        BankCase{"Oak", 8, Bios(0x53),
                 [](Machine& pc) {
                   pc.Out(0x3DE, 0x11);
                   pc.Out(0x3DF, 0x35);
                 },
                 3 * 0x10000u, 5 * 0x10000u,
                 [](Machine& pc) {
                   pc.Out(0x3DE, 0x11);
                   pc.Out(0x3DF, 0x50);
                 }},
        BankCase{"Vesa", 9, [](Machine& pc) { Video(pc, 0x4F02, 0x101); },
                 [](Machine& pc) { Video(pc, 0x4F05, 0, 0, 0x12); }, 0x12 * 0x1000u,
                 0x12 * 0x1000u}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChipRegisterTest, LockedRegistersIgnoreWrites) {
  {
    // Video Seven: locked extended registers read FFh and keep the bank.
    Machine pc(ConfigFor(3));
    MachineScope scope(pc);
    Video(pc, 0x6F05, 0x67);
    pc.OutW(0x3C4, 0xAE06);
    pc.OutW(0x3C4, 0x01F9);
    pc.Out(0x3C4, 0xF9);
    EXPECT_EQ(pc.In(0x3C5), 0xFF);
    pc.Out(0x3C4, 0x06);
    EXPECT_EQ(pc.In(0x3C5), 0x00);
    pc.Mem().Write8(0xA0010, 0x77);
    EXPECT_EQ(pc.Adapter().Vram().Linear(0x10), 0x77);
  }
  {
    // Paradise: the bank register takes writes only after 05h in 0Fh.
    Machine pc(ConfigFor(7));
    MachineScope scope(pc);
    Video(pc, 0x5F);
    pc.OutW(0x3CE, 0x1109);
    pc.Mem().Write8(0xA0010, 0x66);
    EXPECT_EQ(pc.Adapter().Vram().Linear(0x10), 0x66);
  }
  {
    // Trident: in the old register set 0Eh is not the bank.
    Machine pc(ConfigFor(6));
    MachineScope scope(pc);
    Video(pc, 0x5D);
    pc.Out(0x3C4, 0x0B);
    pc.Out(0x3C5, 0x00);
    pc.OutW(0x3C4, ((4 ^ 2) << 8) | 0x0E);
    pc.Mem().Write8(0xA0010, 0x55);
    EXPECT_EQ(pc.Adapter().Vram().Linear(0x10), 0x55);
    // Reading the version register selects the new set and names the chip.
    pc.Out(0x3C4, 0x0B);
    EXPECT_EQ(pc.In(0x3C5), 0x03);
    pc.Out(0x3C4, 0x0E);
    pc.Out(0x3C5, 4 ^ 2);
    EXPECT_EQ(pc.In(0x3C5), 4);  // stored with bit 1 inverted
    pc.Mem().Write8(0xA0010, 0x44);
    EXPECT_EQ(pc.Adapter().Vram().Linear(4 * 0x10000 + 0x10), 0x44);
  }
}

TEST(ChipRegisterTest, ParadiseSplitWindowMapsEachHalfByItsOwnRegister) {
  Machine pc(ConfigFor(7));
  MachineScope scope(pc);
  Video(pc, 0x5F);
  pc.OutW(0x3CE, 0x050F);  // unlock
  pc.OutW(0x3CE, 0x080B);  // PR1: split the window
  pc.OutW(0x3CE, 0x2009);  // PR0A = 20h (128 KB) for the upper half
  pc.OutW(0x3CE, 0x100A);  // PR0B = 10h (64 KB) for the lower half
  pc.Mem().Write8(0xA0010, 0x11);
  pc.Mem().Write8(0xA8010, 0x22);
  const VideoMemory& vram = pc.Adapter().Vram();
  EXPECT_EQ(vram.Linear(0x10000 + 0x10), 0x11);
  EXPECT_EQ(vram.Linear(0x20000 + 0x8010), 0x22);
  EXPECT_EQ(pc.Mem().Read8(0xA8010), 0x22);
}

TEST(ChipRegisterTest, PlanarBankMovesEveryPlane) {
  // ET4000 1024x768x16: bank 1 is the second 64 KB of each plane.
  Machine pc(ConfigFor(2));
  MachineScope scope(pc);
  Video(pc, 0x37);
  pc.Out(0x3CD, 0x11);
  pc.OutW(0x3C4, 0x0F02);  // all planes
  pc.Mem().Write8(0xA0000 + 0x20, 0xC3);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(pc.Adapter().Vram().Plane(p, 0x10020), 0xC3) << p;
}

TEST(ChipRegisterTest, MegaEvaLineWidthNeedsTheKey) {
  Machine pc(ConfigFor(14));
  MachineScope scope(pc);
  Registers r;
  r.ax = 0x10F0;
  r.bx = 0x2EFF;
  pc.Intr(0x10, r);
  ASSERT_EQ(r.ax, 0x0010);
  EXPECT_EQ(pc.Adapter().CurrentScanout().rowStride, 1920u);
  // Without the key the extended CRTC register keeps its value.
  pc.Out(0x3D4, 0x3F);
  pc.Out(0x3D5, 0x80);
  pc.OutW(0x3D4, 0x0013);
  EXPECT_EQ(pc.Adapter().CurrentScanout().rowStride, 0u);  // 3Fh kept 0
  pc.Out(0x3BF, 0x03);
  pc.Out(0x3D8, 0xA0);
  pc.Out(0x3D4, 0x3F);
  pc.Out(0x3D5, 0x80);
  pc.Out(0x3D8, 0x29);
  pc.Out(0x3BF, 0x01);
  EXPECT_EQ(pc.Adapter().CurrentScanout().rowStride, 2048u);
}

}  // namespace
}  // namespace machine
