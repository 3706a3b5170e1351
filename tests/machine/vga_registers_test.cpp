#include <array>

#include "vga_fixture.h"

namespace machine {
namespace {

using testing::VgaTest;

using Planes = std::array<uint8_t, 4>;
constexpr Planes kLatched = {0x0F, 0xF0, 0x33, 0xCC};

class VgaPlanarTest : public VgaTest {
 protected:
  void SetUp() override {
    Int10(0x0012);
    // Plane p at offset 0 holds kLatched[p]; offset 1 is clear.
    for (int p = 0; p < 4; ++p) {
      Set(0x3C4, 0x02, static_cast<uint8_t>(1 << p));
      pc.Mem().Write8(0xA0000, kLatched[p]);
    }
    Set(0x3C4, 0x02, 0x0F);
  }
  Planes ReadPlanes(uint32_t offset) {
    Planes v{};
    for (int p = 0; p < 4; ++p) {
      Set(0x3CE, 0x04, static_cast<uint8_t>(p));
      v[p] = pc.Mem().Read8(0xA0000 + offset);
    }
    return v;
  }
};

struct WriteCase {
  const char* what;
  uint8_t mode, setReset, enableSetReset, rotate, bitMask, mapMask, cpu;
  Planes expected;
};

TEST_F(VgaPlanarTest, WriteModesGiveTheHardwaresPlaneBytes) {
  const WriteCase cases[] = {
      {"mode 0 plain", 0x00, 0x00, 0x00, 0x00, 0xFF, 0x0F, 0xA5, {0xA5, 0xA5, 0xA5, 0xA5}},
      {"mode 0 rotate 4", 0x00, 0x00, 0x00, 0x04, 0xFF, 0x0F, 0x1E, {0xE1, 0xE1, 0xE1, 0xE1}},
      {"mode 0 set/reset", 0x00, 0x05, 0x0F, 0x00, 0xFF, 0x0F, 0x5A, {0xFF, 0x00, 0xFF, 0x00}},
      {"mode 0 partial enable", 0x00, 0x0F, 0x03, 0x00, 0xFF, 0x0F, 0x5A, {0xFF, 0xFF, 0x5A, 0x5A}},
      {"mode 0 bit mask keeps latch",
       0x00,
       0x00,
       0x00,
       0x00,
       0xF0,
       0x0F,
       0x00,
       {0x0F, 0x00, 0x03, 0x0C}},
      {"mode 0 AND", 0x00, 0x00, 0x00, 0x08, 0xFF, 0x0F, 0x3C, {0x0C, 0x30, 0x30, 0x0C}},
      {"mode 0 OR", 0x00, 0x00, 0x00, 0x10, 0xFF, 0x0F, 0x01, {0x0F, 0xF1, 0x33, 0xCD}},
      {"mode 0 XOR", 0x00, 0x00, 0x00, 0x18, 0xFF, 0x0F, 0xFF, {0xF0, 0x0F, 0xCC, 0x33}},
      {"mode 0 map mask", 0x00, 0x00, 0x00, 0x00, 0xFF, 0x05, 0xA5, {0xA5, 0x00, 0xA5, 0x00}},
      {"mode 1 copies latches", 0x01, 0x0F, 0x0F, 0x18, 0x00, 0x0F, 0x77, {0x0F, 0xF0, 0x33, 0xCC}},
      {"mode 2 colour", 0x02, 0x00, 0x00, 0x00, 0x3C, 0x0F, 0x05, {0x3F, 0xC0, 0x3F, 0xC0}},
      {"mode 2 ignores rotate", 0x02, 0x00, 0x00, 0x03, 0xFF, 0x0F, 0x09, {0xFF, 0x00, 0x00, 0xFF}},
      {"mode 3 rotated mask", 0x03, 0x06, 0x00, 0x00, 0x3C, 0x0F, 0xF0, {0x0F, 0xF0, 0x33, 0xCC}},
      {"mode 3 rotate 1", 0x03, 0x06, 0x00, 0x01, 0xFF, 0x0F, 0x0F, {0x08, 0xF7, 0xB7, 0x48}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    pc.Mem().Write8(0xA0001, 0x00);  // clear offset 1 (mode set state)
    Set(0x3CE, 0x05, 0x00);
    Set(0x3CE, 0x01, 0x00);
    Set(0x3CE, 0x03, 0x00);
    Set(0x3CE, 0x08, 0xFF);
    Set(0x3C4, 0x02, 0x0F);
    pc.Mem().Write8(0xA0001, 0x00);
    (void)pc.Mem().Read8(0xA0000);  // latches := offset 0
    Set(0x3CE, 0x00, c.setReset);
    Set(0x3CE, 0x01, c.enableSetReset);
    Set(0x3CE, 0x03, c.rotate);
    Set(0x3CE, 0x08, c.bitMask);
    Set(0x3C4, 0x02, c.mapMask);
    Set(0x3CE, 0x05, c.mode);
    pc.Mem().Write8(0xA0001, c.cpu);
    Set(0x3CE, 0x05, 0x00);
    EXPECT_EQ(ReadPlanes(1), c.expected);
  }
}

TEST_F(VgaPlanarTest, ReadModeOneComparesThePlanesThatCount) {
  struct Case {
    uint8_t compare, dontCare, expected;
  };
  const Case cases[] = {
      {0x00, 0x0F, 0x00}, {0x01, 0x01, 0x0F}, {0x03, 0x03, 0x00},
      {0x02, 0x03, 0xF0}, {0x05, 0x0F, 0x03}, {0x0A, 0x00, 0xFF},
  };
  Set(0x3CE, 0x05, 0x08);
  for (const Case& c : cases) {
    Set(0x3CE, 0x02, c.compare);
    Set(0x3CE, 0x07, c.dontCare);
    EXPECT_EQ(pc.Mem().Read8(0xA0000), c.expected) << int(c.compare) << "/" << int(c.dontCare);
  }
  // Read mode 0 returns the selected plane.
  Set(0x3CE, 0x05, 0x00);
  Set(0x3CE, 0x04, 0x03);
  EXPECT_EQ(pc.Mem().Read8(0xA0000), 0xCC);
}

TEST_F(VgaPlanarTest, PlanarPixelsShowThroughPaletteAndDac) {
  // Pixel 0 of row 1 gets colour 0Eh (planes 1-3) with set/reset.
  Set(0x3CE, 0x00, 0x0E);
  Set(0x3CE, 0x01, 0x0F);
  Set(0x3CE, 0x08, 0x80);
  (void)pc.Mem().Read8(0xA0000 + 80);
  pc.Mem().Write8(0xA0000 + 80, 0xFF);
  Frame f = Render();
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 480);
  EXPECT_EQ(f.pixels[640], 0xFFFF55u);
  EXPECT_EQ(f.pixels[641], 0u);
  // Row 0 shows the test bytes: pixel 0 = planes 1 and 3 -> colour 0Ah.
  EXPECT_EQ(f.pixels[0], 0x55FF55u);
}

TEST_F(VgaTest, ChainFourAddressesPlaneByTheLowBits) {
  Int10(0x0013);
  pc.Mem().Write8(0xA0000 + 321, 0x28);  // pixel (1, 1)
  Frame f = Render();
  ASSERT_EQ(f.width, 320);
  ASSERT_EQ(f.height, 200);
  Registers r = Int10(0x1015, 0x0028);
  uint32_t rgb =
      static_cast<uint32_t>(((r.DH() << 2 | r.DH() >> 4) << 16) |
                            ((r.CH() << 2 | r.CH() >> 4) << 8) | (r.CL() << 2 | r.CL() >> 4));
  EXPECT_EQ(f.pixels[321], rgb);
  EXPECT_EQ(f.pixels[320], 0u);
  // Unchained, the byte is in plane 1 at offset 320 (the address, bits 1-0 clear).
  Set(0x3C4, 0x04, 0x06);
  Set(0x3CE, 0x05, 0x00);
  Set(0x3CE, 0x04, 0x01);
  EXPECT_EQ(pc.Mem().Read8(0xA0000 + 320), 0x28);
}

TEST_F(VgaTest, DacAutoIncrementsAndKeepsSixBits) {
  pc.Out(0x3C8, 0x10);
  for (uint8_t v : {0xFF, 0x40, 0x3F, 0x01, 0x02, 0x03}) pc.Out(0x3C9, v);
  pc.Out(0x3C9, 0x2A);  // a started third entry is not stored yet
  EXPECT_EQ(pc.In(0x3C8), 0x12);
  EXPECT_EQ(pc.In(0x3C7) & 3, 0);
  pc.Out(0x3C7, 0x10);
  EXPECT_EQ(pc.In(0x3C7) & 3, 3);
  std::array<uint8_t, 6> read{};
  for (uint8_t& v : read) v = pc.In(0x3C9);
  EXPECT_EQ(read, (std::array<uint8_t, 6>{0x3F, 0x00, 0x3F, 0x01, 0x02, 0x03}));
  // Index wraps from FFh to 00h.
  pc.Out(0x3C8, 0xFF);
  for (int i = 0; i < 6; ++i) pc.Out(0x3C9, 0x11);
  EXPECT_EQ(pc.In(0x3C8), 0x01);
  Registers r = Int10(0x1015, 0x0000);
  EXPECT_EQ(r.DH(), 0x11);
}

TEST_F(VgaTest, PixelMaskAppliesToTheDisplay) {
  Int10(0x0013);
  Int10(0x1010, 0x0003, 0x3F3F, 0x3F00);  // DAC 3 = white
  Int10(0x1010, 0x0007, 0x0000, 0x0000);  // DAC 7 = black
  pc.Mem().Write8(0xA0000, 0x07);
  pc.Out(0x3C6, 0x03);
  EXPECT_EQ(Render().pixels[0], 0xFFFFFFu);
  pc.Out(0x3C6, 0xFF);
  EXPECT_EQ(Render().pixels[0], 0u);
}

TEST_F(VgaTest, InputStatusReadResetsTheAttributeFlipFlop) {
  (void)pc.In(0x3DA);
  pc.Out(0x3C0, 0x01);  // index 1, PAS clear: the flip-flop now expects data
  (void)pc.In(0x3DA);   // back to index
  pc.Out(0x3C0, 0x32);  // taken as the index
  EXPECT_EQ(pc.In(0x3C0), 0x32);
  pc.Out(0x3C0, 0x2A);  // data for register 12h while PAS is set
  EXPECT_EQ(pc.In(0x3C1), 0x2A);
  Int10(0x1007, 0x0001);
  EXPECT_EQ(Int10(0x1007, 0x0001).BH(), 0x01);  // palette 1 untouched
  EXPECT_EQ(Int10(0x1007, 0x0012).BH(), 0x2A);
}

TEST_F(VgaTest, PaletteTakesWritesOnlyWhilePasIsClear) {
  (void)pc.In(0x3DA);
  pc.Out(0x3C0, 0x21);  // palette 1 with PAS set: locked
  pc.Out(0x3C0, 0x3F);
  EXPECT_EQ(Int10(0x1007, 0x0001).BH(), 0x01);
  // With PAS clear the screen shows the overscan colour.
  Int10(0x1001, 0x0400);
  Int10(0x1010, 0x0004, 0x0000, 0x3F00);
  (void)pc.In(0x3DA);
  pc.Out(0x3C0, 0x00);
  EXPECT_EQ(Render().pixels[12345], 0xFF0000u);
  pc.Out(0x3C0, 0x00);
  pc.Out(0x3C0, 0x20);
  EXPECT_EQ(Render().pixels[12345], 0u);
}

TEST_F(VgaTest, RetraceWaitsEndAndAdvanceVirtualTime) {
  auto retrace = [&] { return (pc.In(0x3DA) & 0x08) != 0; };
  auto waitRetrace = [&] {
    int reads = 0;
    while (retrace()) ++reads;
    while (!retrace()) ++reads;
    return reads;
  };
  waitRetrace();
  uint64_t before = pc.Time().ElapsedMs();
  int reads = 0;
  for (int frame = 0; frame < 70; ++frame) reads += waitRetrace();
  EXPECT_LT(reads, 70 * 1000);
  EXPECT_NEAR(static_cast<double>(pc.Time().ElapsedMs() - before), 1000.0, 1.0);
  // Display enable: set in every horizontal blank, so a wait for it and
  // for its end (once per DAC entry) takes a line, not a frame.
  int enableChanges = 0;
  bool last = pc.In(0x3DA) & 1;
  for (int i = 0; i < 1000; ++i) {
    bool now = pc.In(0x3DA) & 1;
    enableChanges += now != last;
    last = now;
  }
  EXPECT_GE(enableChanges, 700);
}

TEST_F(VgaTest, MiscOutputMovesTheCrtcAndStatusPorts) {
  EXPECT_EQ(pc.In(0x3CC), 0x67);
  pc.Out(0x3C2, 0x66);
  EXPECT_EQ(pc.In(0x3CC), 0x66);
  EXPECT_EQ(Get(0x3B4, 0x13), 0x28);
  EXPECT_EQ(pc.In(0x3D5), 0xFF);
  EXPECT_EQ(pc.In(0x3DA), 0xFF);
  EXPECT_NE(pc.In(0x3BA), 0xFF);
  pc.Out(0x3C2, 0x67);
  EXPECT_EQ(Get(0x3D4, 0x13), 0x28);
}

TEST_F(VgaTest, CrtcProtectBitGuardsTheTimingRegisters) {
  Set(0x3D4, 0x11, Get(0x3D4, 0x11) | 0x80);
  Set(0x3D4, 0x01, 0x27);
  Set(0x3D4, 0x07, 0x00);
  EXPECT_EQ(Get(0x3D4, 0x01), 0x4F);
  EXPECT_EQ(Get(0x3D4, 0x07), 0x0F);  // only the line compare bit (4) changed
  Set(0x3D4, 0x13, 0x50);             // above 07h: writable
  EXPECT_EQ(Get(0x3D4, 0x13), 0x50);
  // 16-bit OUTs split into index and data.
  pc.OutW(0x3C4, 0x0902);
  EXPECT_EQ(Get(0x3C4, 0x02), 0x09);
}

}  // namespace
}  // namespace machine
