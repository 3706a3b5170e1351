// The VESA BIOS of the default board: the information block and its mode
// list, the mode information, mode sets and the window position in
// granularity units.
#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "machine/vga.h"

namespace machine {
namespace {

struct Fixture {
  Fixture() : pc(Config()), scope(pc) {}
  static MachineConfig Config() {
    MachineConfig c;
    c.heapBytes = 1 << 20;
    return c;  // the default adapter is the VESA board
  }
  // A real-mode call as the program makes it, with ES:DI at a buffer at
  // 3000:0000.
  Registers Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    RealModeCall c{};
    c.eax = ax;
    c.ebx = bx;
    c.ecx = cx;
    c.edx = dx;
    c.es = 0x3000;
    c.edi = 0;
    pc.DpmiHost().SimulateRealModeInterrupt(0x10, c);
    Registers r;
    r.ax = static_cast<uint16_t>(c.eax);
    r.bx = static_cast<uint16_t>(c.ebx);
    r.dx = static_cast<uint16_t>(c.edx);
    return r;
  }
  uint16_t Word(uint32_t offset) { return pc.Mem().Read16(0x30000 + offset); }
  Machine pc;
  MachineScope scope;
};

TEST(VesaBiosTest, InformationBlockListsModes100hTo118h) {
  Fixture f;
  Registers r = f.Call(0x4F00);
  EXPECT_EQ(r.ax, 0x004F);
  EXPECT_EQ(f.pc.Mem().Read8(0x30000), 'V');
  EXPECT_EQ(f.pc.Mem().Read8(0x30003), 'A');
  EXPECT_EQ(f.Word(0x04), 0x0102);
  std::vector<uint16_t> modes;
  uint32_t list = f.Word(0x10) * 16u + f.Word(0x0E);
  for (uint16_t m; (m = f.pc.Mem().Read16(list)) != 0xFFFF; list += 2) modes.push_back(m);
  std::vector<uint16_t> expected;
  for (uint16_t m = 0x100; m <= 0x107; ++m) expected.push_back(m);
  for (uint16_t m = 0x10D; m <= 0x118; ++m) expected.push_back(m);
  EXPECT_EQ(modes, expected);
  EXPECT_EQ(f.Word(0x12), 64);  // 4 MB in 64 KB blocks
}

TEST(VesaBiosTest, ModeInformation) {
  Fixture f;
  struct Info {
    uint16_t mode, width, height, pitch;
    uint8_t planes, bits, model;
  };
  for (Info i : {Info{0x101, 640, 480, 640, 1, 8, 4}, Info{0x104, 1024, 768, 128, 4, 4, 3},
                 Info{0x110, 640, 480, 1280, 1, 15, 6}, Info{0x117, 1024, 768, 2048, 1, 16, 6},
                 Info{0x118, 1024, 768, 3072, 1, 24, 6}}) {
    ASSERT_EQ(f.Call(0x4F01, 0, i.mode).ax, 0x004F) << std::hex << i.mode;
    EXPECT_EQ(f.Word(0x00) & 0x13, 0x13);  // supported, extended information, graphics
    EXPECT_EQ(f.Word(0x04), 4);            // granularity in KB
    EXPECT_EQ(f.Word(0x08), 0xA000);
    EXPECT_EQ(f.Word(0x10), i.pitch);
    EXPECT_EQ(f.Word(0x12), i.width);
    EXPECT_EQ(f.Word(0x14), i.height);
    EXPECT_EQ(f.pc.Mem().Read8(0x30018), i.planes);
    EXPECT_EQ(f.pc.Mem().Read8(0x30019), i.bits);
    EXPECT_EQ(f.pc.Mem().Read8(0x3001B), i.model);
  }
  EXPECT_EQ(f.Call(0x4F01, 0, 0x108).ax, 0x014F);  // a text mode the board lacks
}

TEST(VesaBiosTest, SetModeAndMoveTheWindow) {
  Fixture f;
  EXPECT_EQ(f.Call(0x4F02, 0x105).ax, 0x004F);
  Scanout s = f.pc.Adapter().CurrentScanout();
  EXPECT_EQ(s.width, 1024);
  EXPECT_EQ(s.format, PixelFormat::kLinear8);
  EXPECT_EQ(f.Call(0x4F03).bx, 0x105);
  EXPECT_EQ(f.Call(0x4F05, 0x0000, 0, 0x0031).ax, 0x004F);
  EXPECT_EQ(f.Call(0x4F05, 0x0100).dx, 0x0031);
  f.pc.Mem().Write8(0xA0007, 0x99);
  EXPECT_EQ(f.pc.Adapter().Vram().Linear(0x31 * 4096 + 7), 0x99);
  EXPECT_EQ(f.Call(0x4F05, 0x0001, 0, 1).ax, 0x014F);  // there is no window B
  EXPECT_EQ(f.Call(0x4F02, 0x119).ax, 0x014F);
  EXPECT_EQ(f.pc.Adapter().CurrentScanout().width, 1024);  // unchanged
}

}  // namespace
}  // namespace machine
