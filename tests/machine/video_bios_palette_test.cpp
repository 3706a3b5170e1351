/*
 * Exercises the video BIOS palette and DAC calls, both through registers and through tables in a
 * DOS memory block, then the display queries 1Ah and 12h. CallWithBuffer hands the BIOS the
 * block's selector, while Linear turns its real-mode segment into the address where a test fills
 * and inspects the same bytes. Between a set and a read-back the block is filled with EEh, so a
 * call that stores nothing cannot pass.
 */
#include <array>

#include "vga_fixture.h"

namespace machine {
namespace {

using testing::VgaTest;

class VideoBiosPaletteTest : public VgaTest {
 protected:
  // A conventional-memory buffer the program passes in ES:DX.
  DosBlock Buffer() {
    auto block = pc.DpmiHost().AllocDosMemory(64);
    EXPECT_TRUE(block.has_value());
    return *block;
  }
  Registers CallWithBuffer(uint16_t ax, uint16_t bx, uint16_t cx, const DosBlock& b) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.es = b.selector;
    r.dx = 0;
    pc.Intr(0x10, r);
    return r;
  }
  uint32_t Linear(const DosBlock& b) { return static_cast<uint32_t>(b.segment) << 4; }
};

TEST_F(VideoBiosPaletteTest, AllPaletteRegistersFromATableAndBack) {
  Int10(0x0012);
  DosBlock b = Buffer();
  std::array<uint8_t, 17> identity{};
  for (int i = 0; i < 16; ++i) identity[i] = static_cast<uint8_t>(i);
  // The 17th byte is the overscan colour, after the 16 palette registers.
  identity[16] = 0x00;
  pc.Mem().WriteBlock(Linear(b), identity.data(), identity.size());
  CallWithBuffer(0x1002, 0, 0, b);
  // Colour 6 now shows DAC entry 6 (dark yellow) instead of entry 14h (brown).
  Set(0x3CE, 0x00, 0x06);
  // With set/reset enabled on all four planes, the byte written below gives eight pixels of colour
  // 6 whatever its own value.
  Set(0x3CE, 0x01, 0x0F);
  pc.Mem().Write8(0xA0000, 0xFF);
  EXPECT_EQ(Render().pixels[0], 0xAAAA00u);
  pc.Mem().Fill(Linear(b), 0xEE, 17);
  CallWithBuffer(0x1009, 0, 0, b);
  std::array<uint8_t, 17> back{};
  pc.Mem().ReadBlock(Linear(b), back.data(), back.size());
  EXPECT_EQ(back, identity);
}

TEST_F(VideoBiosPaletteTest, DacBlocksSetAndReadThroughTheCallersBuffer) {
  DosBlock b = Buffer();
  std::array<uint8_t, 9> colours = {0x3F, 0x00, 0x10, 0x7F, 0xC1, 0x20, 0x01, 0x02, 0x03};
  pc.Mem().WriteBlock(Linear(b), colours.data(), colours.size());
  CallWithBuffer(0x1012, 0x00FE, 3, b);  // entries FEh, FFh and 00h (wraps)
  Registers r = Int10(0x1015, 0x00FF);
  EXPECT_EQ(r.DH(), 0x3F);  // upper bits dropped
  EXPECT_EQ(r.CH(), 0x01);
  EXPECT_EQ(r.CL(), 0x20);
  pc.Mem().Fill(Linear(b), 0xEE, 9);
  CallWithBuffer(0x1017, 0x00FE, 3, b);
  std::array<uint8_t, 9> back{};
  pc.Mem().ReadBlock(Linear(b), back.data(), back.size());
  // Only six bits a level survive: 7Fh comes back as 3Fh and C1h as 01h.
  EXPECT_EQ(back, (std::array<uint8_t, 9>{0x3F, 0x00, 0x10, 0x3F, 0x01, 0x20, 0x01, 0x02, 0x03}));
  // A buffer beyond the selector's limit is a fault, not an overrun.
  Registers bad;
  bad.ax = 0x1017;
  // 256 entries need 768 bytes, which from offset FF00h would end at 10200h.
  bad.cx = 256;
  bad.es = b.selector;
  bad.dx = 0xFF00;
  EXPECT_ANY_THROW(pc.Intr(0x10, bad));
}

TEST_F(VideoBiosPaletteTest, GreySummingWhenTheDataAreaAsksForIt) {
  // Bit 1 turns grey summing on; the OR keeps the other flags in that byte.
  pc.Mem().Write8(Memory::kBiosDataArea + 0x89, Bda(0x89) | 0x02);
  Int10(0x1010, 0x0005, 0x0000, 0x3F00);  // pure red
  Registers r = Int10(0x1015, 0x0005);
  // The product is 18.9, so the expected level is rounded, not truncated to 18.
  EXPECT_EQ(r.DH(), 19);  // 0.30 x 63
  EXPECT_EQ(r.CH(), 19);
  EXPECT_EQ(r.CL(), 19);
}

TEST_F(VideoBiosPaletteTest, DisplayCombinationAndEgaInformation) {
  Registers r = Int10(0x1A00);
  EXPECT_EQ(r.AL(), 0x1A);
  // 08h stands for a VGA with a colour display.
  EXPECT_EQ(r.BL(), 0x08);
  r = Int10(0x1200, 0x0010);
  EXPECT_EQ(r.BH(), 0x00);
  EXPECT_EQ(r.BL(), 0x03);
  // Mode 7 is monochrome, which BH reports as 1 instead of 0.
  Int10(0x0007);
  EXPECT_EQ(Int10(0x1200, 0x0010).BH(), 0x01);
}

}  // namespace
}  // namespace machine
