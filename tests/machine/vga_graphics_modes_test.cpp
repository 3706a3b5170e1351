/*
 * Puts the plain VGA into graphics modes through INT 10h and checks the resulting BIOS data area,
 * DAC entries and rendered pixels. The kModes table supplies geometry and a test colour, Plot
 * writes pixels through guest memory at A0000h, and Render returns them as RGB. Tests set a mode
 * before drawing, since the mode decides how an address maps to a pixel.
 */
#include "machine/text_font.h"
#include "vga_fixture.h"

namespace machine {
namespace {

using testing::VgaTest;

struct ModeCase {
  uint8_t mode;
  int width, height, columns, rows, charHeight;
  uint8_t colour;
  uint32_t rgb;  // how the default palette shows the colour
};

// Mode 11h has two colours, so its row plots colour 1, shown as white; the other rows use 0Ch.
// Tests also pick rows by position (0 is mode 0Dh, 4 is mode 12h), so keep the order.
constexpr ModeCase kModes[] = {
    {0x0D, 320, 200, 40, 25, 8, 0x0C, 0xFF5555},  {0x0E, 640, 200, 80, 25, 8, 0x0C, 0xFF5555},
    {0x10, 640, 350, 80, 25, 14, 0x0C, 0xFF5555}, {0x11, 640, 480, 80, 30, 16, 0x01, 0xFFFFFF},
    {0x12, 640, 480, 80, 30, 16, 0x0C, 0xFF5555}, {0x13, 320, 200, 40, 25, 8, 0x0C, 0xFF5555},
};

class VgaGraphicsModesTest : public VgaTest {
 protected:
  // One pixel as a program draws it: packed in mode 13h, else write mode 2
  // with the bit mask selecting the pixel.
  void Plot(const ModeCase& m, int x, int y, uint8_t colour) {
    if (m.mode == 0x13) {
      pc.Mem().Write8(0xA0000 + static_cast<uint32_t>(y * 320 + x), colour);
      return;
    }
    // Eight pixels share one address. In mode 12h, pixel (639, 479) is at offset 479 * 80 + 79 =
    // 38399 with mask 80h >> 7 = 01h.
    uint32_t a = 0xA0000 + static_cast<uint32_t>(y * (m.width / 8) + x / 8);
    Set(0x3CE, 0x05, 0x02);
    Set(0x3CE, 0x08, static_cast<uint8_t>(0x80 >> (x % 8)));
    (void)pc.Mem().Read8(a);
    // The read before this write loads the latches, which supply the seven pixels outside the bit
    // mask; without it they would take stale data.
    pc.Mem().Write8(a, colour);
    // Back to write mode 0 and a full mask, so that later plain writes store whole bytes.
    Set(0x3CE, 0x05, 0x00);
    Set(0x3CE, 0x08, 0xFF);
  }
};

TEST_F(VgaGraphicsModesTest, EveryModeSetsItsGeometryAndShowsItsPixels) {
  for (const ModeCase& m : kModes) {
    SCOPED_TRACE(int(m.mode));
    Int10(m.mode);
    ASSERT_EQ(CurrentMode(), m.mode);
    EXPECT_EQ(Bda16(0x4A), m.columns);
    EXPECT_EQ(Bda(0x84), m.rows - 1);
    EXPECT_EQ(Bda16(0x85), m.charHeight);
    EXPECT_TRUE(Lines().empty());
    // The last pixel lands in the right place only if both pitch and height are right; pixel 1 is
    // plotted alone so that its neighbours 0 and 2 can be checked for spill.
    Plot(m, m.width - 1, m.height - 1, m.colour);
    Plot(m, 1, 0, m.colour);
    Frame f = Render();
    ASSERT_EQ(f.width, m.width);
    ASSERT_EQ(f.height, m.height);
    EXPECT_DOUBLE_EQ(f.displayAspect, 4.0 / 3.0);
    EXPECT_EQ(f.pixels.back(), m.rgb);
    EXPECT_EQ(f.pixels[1], m.rgb);
    EXPECT_EQ(f.pixels[0], 0u);
    EXPECT_EQ(f.pixels[2], 0u);
    EXPECT_EQ(f.pixels[f.pixels.size() - 2], 0u);
  }
}

TEST_F(VgaGraphicsModesTest, ModeSetClearsUnlessBit7AndTextReturnsWithItsFont) {
  const ModeCase& m = kModes[4];  // 12h
  Int10(0x0012);
  Plot(m, 5, 5, 0x0C);
  Int10(0x0092);
  EXPECT_EQ(Int10(0x0F00).AL(), 0x92);
  EXPECT_EQ(Render().pixels[5 * 640 + 5], 0xFF5555u);
  Int10(0x0012);
  EXPECT_EQ(Render().pixels[5 * 640 + 5], 0u);

  // Graphics modes use plane 2, which holds the font in text modes, so the glyph check below shows
  // that setting mode 3 loads it again.
  Int10(0x0013);
  Int10(0x0003);
  PutCell(0, 0, 'A', 0x07);
  Frame f = Render();
  for (int line = 0; line < 16; ++line) {
    for (int dot = 0; dot < 8; ++dot) {
      bool on = (kTextFont8x16['A' * 16 + line] >> (7 - dot)) & 1;
      // Text cells are nine dots wide, hence 720 pixels a line; the font row covers the first
      // eight.
      ASSERT_EQ(f.pixels[line * 720 + dot], on ? 0xAAAAAAu : 0u) << line << "," << dot;
    }
  }
  EXPECT_EQ(Lines()[0], "A");
}

TEST_F(VgaGraphicsModesTest, PagesMoveTheStartAddress) {
  Int10(0x000D);
  const ModeCase& m = kModes[0];
  // Page 1 starts 2000h bytes in: a pixel there shows only once it is active.
  pc.Mem().Write8(0xA2000, 0xFF);  // eight white-ish pixels (colour 0Fh in all planes)
  EXPECT_EQ(Render().pixels[0], 0u);
  Int10(0x0501);
  EXPECT_EQ(Int10(0x0F00).BH(), 1);
  EXPECT_EQ(Render().pixels[0], 0xFFFFFFu);
  Int10(0x0508);  // mode 0Dh has 8 pages; 8 is refused
  EXPECT_EQ(Int10(0x0F00).BH(), 1);
  (void)m;
}

TEST_F(VgaGraphicsModesTest, DefaultPalettesOfTheModes) {
  struct Case {
    uint8_t mode, index;
    uint8_t r, g, b;
  } cases[] = {
      {0x03, 0x14, 0x2A, 0x15, 0x00},                                  // EGA brown
      {0x03, 0x3F, 0x3F, 0x3F, 0x3F}, {0x0D, 0x16, 0x3F, 0x3F, 0x15},  // CGA yellow
      {0x07, 0x18, 0x3F, 0x3F, 0x3F}, {0x07, 0x08, 0x2A, 0x2A, 0x2A},
      {0x13, 0x06, 0x2A, 0x15, 0x00}, {0x13, 0x1F, 0x3F, 0x3F, 0x3F},  // end of the grey ramp
      {0x13, 0x20, 0x00, 0x00, 0x3F},                                  // start of the hue circle
      {0x13, 0x28, 0x3F, 0x00, 0x00}, {0x13, 0xF8, 0x00, 0x00, 0x00},
  };
  for (const Case& c : cases) {
    Int10(c.mode);
    // Function 1015h returns one DAC entry as six-bit levels: red in DH, green in CH, blue in CL.
    Registers r = Int10(0x1015, c.index);
    EXPECT_EQ(r.DH(), c.r) << int(c.mode) << "/" << int(c.index);
    EXPECT_EQ(r.CH(), c.g) << int(c.mode) << "/" << int(c.index);
    EXPECT_EQ(r.CL(), c.b) << int(c.mode) << "/" << int(c.index);
  }
}

}  // namespace
}  // namespace machine
