// The chips' BIOS answers: mode sets and what AH = 0Fh reports, the
// identification calls, the ROM signature and the HiColor calls.
#include <gtest/gtest.h>

#include <string>

#include "machine/machine.h"
#include "machine/vga.h"

namespace machine {
namespace {

MachineConfig ConfigFor(int adapter) {
  MachineConfig c;
  c.adapter = adapter;
  c.heapBytes = 1 << 20;
  return c;
}

// Hands back the registers as the BIOS left them, so a caller can compare them with what it passed
// in.
Registers Video(Machine& pc, uint16_t ax, uint16_t bx = 0) {
  Registers r;
  r.ax = ax;
  r.bx = bx;
  pc.Intr(0x10, r);
  return r;
}

// The mode number the BIOS reports is how the tests tell a mode that was set from one that was
// refused.
uint8_t BiosMode(Machine& pc) { return Video(pc, 0x0F00).AL(); }

// The pitch is in bytes per row, so it depends on the format: 960 planar pixels take 960 / 8 =
// 120, 800 pixels of 15 bits take 1600, and 640 pixels of 24 bits take 1920.
struct ModeCase {
  int adapter;
  uint8_t mode;
  int width, height;
  PixelFormat format;
  uint32_t pitch;
};

class ChipModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ChipModeTest, SetByTheBiosWithItsGeometry) {
  const ModeCase& c = GetParam();
  Machine pc(ConfigFor(c.adapter));
  MachineScope scope(pc);
  Video(pc, c.mode);
  EXPECT_EQ(BiosMode(pc), c.mode);
  Scanout s = pc.Adapter().CurrentScanout();
  EXPECT_EQ(s.width, c.width);
  EXPECT_EQ(s.height, c.height);
  EXPECT_EQ(s.format, c.format);
  EXPECT_EQ(s.rowStride, c.pitch);
  Frame f;
  // The size is checked a second time on a rendered frame, which has to agree with the scanout's
  // geometry.
  pc.Adapter().RenderFrame(f);
  EXPECT_EQ(f.width, c.width);
  EXPECT_EQ(f.height, c.height);
}

using F = PixelFormat;
INSTANTIATE_TEST_SUITE_P(Chips, ChipModeTest,
                         ::testing::Values(ModeCase{1, 0x36, 960, 720, F::kPlanar4, 120},
                                           ModeCase{2, 0x3D, 1280, 1024, F::kPlanar4, 160},
                                           ModeCase{2, 0x38, 1024, 768, F::kLinear8, 1024},
                                           ModeCase{4, 0x64, 1024, 768, F::kLinear8, 1024},
                                           ModeCase{15, 0x73, 800, 600, F::kRgb555, 1600},
                                           ModeCase{5, 0x5F, 1024, 768, F::kPlanar4, 128},
                                           ModeCase{7, 0x59, 800, 600, F::kPlanar4, 100},
                                           ModeCase{8, 0x58, 1280, 1024, F::kPlanar4, 160},
                                           ModeCase{11, 0x72, 640, 480, F::kRgb24, 1920},
                                           ModeCase{16, 0x3F, 1280, 1024, F::kLinear8, 1280}));

TEST(ChipModeSetTest, AModeTheChipLacksIsNotSet) {
  struct Lack {
    int adapter;
    uint8_t mode;
  };
  // Some of these numbers are good on another adapter: 38h is set on adapter 2 and 72h on adapter
  // 11 in the table above. Adapter 3 takes its own modes through 6F05h, so a plain mode set of 67h
  // is refused.
  for (Lack l :
       {Lack{0, 0x2E}, Lack{2, 0x62}, Lack{5, 0x5E}, Lack{1, 0x38}, Lack{4, 0x72}, Lack{3, 0x67}}) {
    Machine pc(ConfigFor(l.adapter));
    MachineScope scope(pc);
    // A known mode goes first. A refused request must leave 12h in force, not merely fail to
    // report the new number.
    Video(pc, 0x12);
    Video(pc, l.mode);
    EXPECT_EQ(BiosMode(pc), 0x12) << "adapter " << l.adapter << " mode " << int(l.mode);
  }
}

TEST(ChipBiosTest, VideoSevenIdentifiesAndSetsItsModes) {
  Machine pc(ConfigFor(3));
  MachineScope scope(pc);
  // 5637h is the ASCII pair V7.
  EXPECT_EQ(Video(pc, 0x6F00, 0).bx, 0x5637);
  // The mode number travels in BL here, since AX is taken up by the function 6F05h.
  Video(pc, 0x6F05, 0x69);
  EXPECT_EQ(BiosMode(pc), 0x69);
  Registers q = Video(pc, 0x6F04);
  // The query returns the mode in AL, with the width in BX and the height in CX.
  EXPECT_EQ(q.AL(), 0x69);
  EXPECT_EQ(q.bx, 800);
  EXPECT_EQ(q.cx, 600);
  EXPECT_EQ(pc.Adapter().CurrentScanout().format, PixelFormat::kLinear8);
  // Other chips do not answer the identification.
  Machine vga(ConfigFor(0));
  MachineScope scope2(vga);
  EXPECT_NE(Video(vga, 0x6F00, 0).bx, 0x5637);
}

TEST(ChipBiosTest, AtiRomCarriesItsSignature) {
  for (int adapter : {4, 15}) {
    Machine pc(ConfigFor(adapter));
    std::string sig, kind;
    // The video ROM starts at C0000h, so the signature is read from offset 31h and the two
    // characters after it from offset 40h.
    for (uint32_t i = 0; i < 9; ++i) sig += static_cast<char>(pc.Mem().Read8(0xC0031 + i));
    for (uint32_t i = 0; i < 2; ++i) kind += static_cast<char>(pc.Mem().Read8(0xC0040 + i));
    EXPECT_EQ(sig, "761295520");
    EXPECT_EQ(kind, "31");
  }
  Machine other(ConfigFor(2));
  // One byte is enough: without a leading 7 the signature cannot match.
  EXPECT_NE(other.Mem().Read8(0xC0031), '7');
}

TEST(ChipBiosTest, HiColorCallsSetTheirModesAndFormats) {
  struct Call {
    int adapter;
    // The answer is the AX expected after the call: 0010h on success, or the AX passed in when the
    // board lacks the call.
    uint16_t ax, bx, answer;
    PixelFormat format;
    uint32_t pitch;
  };
  // BL holds the mode for most calls. When BL is FFh the mode moves to BH and 24-bit colour is
  // meant, so 2EFFh is mode 2Eh with 640 * 3 = 1920 bytes per row. Where 2048 stands for a
  // 640-pixel 24-bit mode, each row has 128 spare bytes.
  const Call calls[] = {
      {12, 0x10F0, 0x2E, 0x0010, PixelFormat::kRgb555, 1280},
      {10, 0x10E0, 0x2E, 0x0010, PixelFormat::kRgb24, 2048},
      {13, 0x10F0, 0x3E, 0x0010, PixelFormat::kBgr24, 2048},
      {14, 0x10F0, 0x2EFF, 0x0010, PixelFormat::kBgr24, 1920},
      {16, 0x10F0, 0x38, 0x0010, PixelFormat::kRgb555, 2048},
      {16, 0x10F0, 0x2EFF, 0x0010, PixelFormat::kBgr24, 1920},
      // Calls a board lacks change nothing, AX included.
      {12, 0x10F0, 0x2EFF, 0x10F0, PixelFormat::kText, 0},
      {12, 0x10F0, 0x62, 0x10F0, PixelFormat::kText, 0},
      {13, 0x10F0, 0x2EFF, 0x10F0, PixelFormat::kText, 0},
  };
  for (const Call& c : calls) {
    Machine pc(ConfigFor(c.adapter));
    MachineScope scope(pc);
    Registers r = Video(pc, c.ax, c.bx);
    EXPECT_EQ(r.ax, c.answer) << c.adapter << " " << std::hex << c.ax << " " << c.bx;
    Scanout s = pc.Adapter().CurrentScanout();
    // A fresh machine is in text mode, so kText in the table means the refused call left the
    // display as it was.
    EXPECT_EQ(s.format, c.format) << c.adapter << " " << std::hex << c.bx;
    // The pitch of the refused rows is just a filler 0, so it is not compared.
    if (c.format != PixelFormat::kText) {
      EXPECT_EQ(s.rowStride, c.pitch);
    }
  }
}

TEST(ChipBiosTest, W32SwitchesBetween15And16Bits) {
  Machine pc(ConfigFor(16));
  MachineScope scope(pc);
  Video(pc, 0x10F0, 0x2E);
  // BL = 0 only asks: 1 stands for 15 bits and 2 for 16. Mode 2Eh set through 10F0h starts with
  // 15.
  EXPECT_EQ(Video(pc, 0x10F2, 0).BL(), 1);
  Registers r = Video(pc, 0x10F2, 2);
  EXPECT_EQ(r.ax, 0x0010);
  EXPECT_EQ(r.BL(), 2);
  // The pixel format changes from 555 to 565 with no new mode set in between.
  EXPECT_EQ(pc.Adapter().CurrentScanout().format, PixelFormat::kRgb565);
  // Asking again shows that the switch was stored and not just echoed in the answer.
  EXPECT_EQ(Video(pc, 0x10F2, 0).BL(), 2);
}

}  // namespace
}  // namespace machine
