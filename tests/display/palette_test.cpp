// The colour services against the DAC and attribute controller of the
// machine, and the fixed palettes.
#include <gtest/gtest.h>

#include "display/graphics.h"
#include "display/palette.h"
#include "display_fixture.h"

namespace display {
namespace {

std::array<uint8_t, 3> DacEntry(machine::Machine& pc, uint8_t index) {
  pc.Out(0x3C7, index);
  return {pc.In(0x3C9), pc.In(0x3C9), pc.In(0x3C9)};
}

TEST(PaletteTest, DacRangeTakesSixBitValuesAndReadsBackTimesFour) {
  DisplayMachine m(0);
  const RgbColour colours[3] = {{255, 128, 3}, {4, 8, 252}, {100, 101, 102}};
  SetDacRange(colours, 10, 3);
  EXPECT_EQ(DacEntry(m.pc, 10), (std::array<uint8_t, 3>{63, 32, 0}));
  EXPECT_EQ(DacEntry(m.pc, 11), (std::array<uint8_t, 3>{1, 2, 63}));
  EXPECT_EQ(Screen.shadowPalette[12].g, 101);
  EXPECT_TRUE(m.pc.InterruptsEnabled());
  RgbColour back[256];
  ReadDacPalette(back);
  EXPECT_EQ(back[10].r, 252);
  EXPECT_EQ(back[10].g, 128);
  EXPECT_EQ(back[12].b, 100);
}

TEST(PaletteTest, EntriesGoToTheDacOrTheConversionPalette) {
  DisplayMachine m(0);
  Screen.screenBits = 8;
  Screen.imageBits = 8;
  SetPaletteEntry(5, 40, 80, 120);
  EXPECT_EQ(DacEntry(m.pc, 5), (std::array<uint8_t, 3>{10, 20, 30}));
  EXPECT_EQ(Screen.shadowPalette[5].b, 120);
  // A reduced display or a deep image only changes the conversion palette.
  Screen.imageBits = 24;
  const auto before = DacEntry(m.pc, 6);
  SetPaletteEntry(6, 40, 80, 120);
  EXPECT_EQ(DacEntry(m.pc, 6), before);
  EXPECT_EQ(Screen.conversionPalette[6].g, 80);
  RgbColour active[256];
  GetActivePalette(active);
  EXPECT_EQ(active[6].r, 40);
  Screen.imageBits = 8;
  GetActivePalette(active);
  EXPECT_EQ(active[5].r, 40);
  EXPECT_EQ(active[6].r, Screen.shadowPalette[6].r);
}

TEST(PaletteTest, SetAllPaletteByScreenAndImage) {
  DisplayMachine m(0);
  Palette256 p{};
  for (int i = 0; i < 256; ++i) p[i] = {static_cast<uint8_t>(i), 0, 0};
  // 16-colour screen, 4-bit image: the first 16 entries reach the DAC.
  Screen.screenBits = 4;
  Screen.imageBits = 4;
  SetAllPalette(p.data());
  EXPECT_EQ(DacEntry(m.pc, 15)[0], 15 / 4);
  EXPECT_NE(DacEntry(m.pc, 16)[0], 16 / 4);
  // A 15-bit screen showing an 8-bit image: only the conversion palette.
  Screen.screenBits = 15;
  Screen.imageBits = 8;
  Screen.conversionPalette = {};
  SetAllPalette(p.data());
  EXPECT_EQ(Screen.conversionPalette[200].r, 200);
  // Reduced display: the conversion palette as well.
  Screen.screenBits = 4;
  Screen.imageBits = 8;
  Screen.reducedDisplay = true;
  Screen.conversionPalette = {};
  SetAllPalette(p.data());
  EXPECT_EQ(Screen.conversionPalette[77].r, 77);
}

TEST(PaletteTest, BorderAndEgaIdentity) {
  DisplayMachine m(0);
  CurrentMode = MakeMode(640, 480, 1, 4, 0x12, 80);
  ASSERT_TRUE(EnterGraphics(4));
  SetBorderColour(9);
  EXPECT_EQ(m.pc.Adapter().Attributes().regs[0x11], 9);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.pc.Adapter().Attributes().regs[i], i);
  LeaveGraphics();
}

TEST(PaletteTest, FadeOutEndsBlackAfterManyRetraces) {
  DisplayMachine m(0);
  Palette256 p{};
  for (auto& c : p) c = {255, 200, 100};
  uint64_t before = m.pc.Time().ElapsedMs();
  FadeOutPalette(p.data(), 256);
  for (int i : {0, 128, 255}) {
    EXPECT_EQ(DacEntry(m.pc, static_cast<uint8_t>(i)), (std::array<uint8_t, 3>{0, 0, 0}));
  }
  // Each step waits for one retrace: the fade takes machine time.
  EXPECT_GT(m.pc.Time().ElapsedMs() - before, 100u);
}

TEST(FixedPaletteTest, ValuesOfTheTables) {
  const Palette256& cube = ColourCube332();
  EXPECT_EQ(cube[0].r + cube[0].g + cube[0].b, 0);
  EXPECT_EQ(cube[255].r, 255);
  EXPECT_EQ(cube[255].b, 255);
  EXPECT_EQ(cube[3 * 32 + 5 * 4 + 2].r, 3 * 255 / 7);
  EXPECT_EQ(cube[3 * 32 + 5 * 4 + 2].g, 5 * 255 / 7);
  EXPECT_EQ(cube[3 * 32 + 5 * 4 + 2].b, 170);
  const auto& d = DitherColours16();
  EXPECT_EQ(d[5].r, 255);
  EXPECT_EQ(d[5].g, 0);
  EXPECT_EQ(d[5].b, 255);
  EXPECT_EQ(d[9].g, 128);
  EXPECT_EQ(d[15].r, 255);
  const Palette256& ui = InterfacePalette();
  EXPECT_EQ(ui[1].b, 255);
  EXPECT_EQ(ui[7].r, 171);
  // Entry 16 + 12 is base colour 12 (red) at 15/16; entry 255 base 15 at 1/16.
  EXPECT_EQ(ui[28].r, 255 * 15 / 16);
  EXPECT_EQ(ui[255].g, 255 / 16);
}

}  // namespace
}  // namespace display
