#include <array>

#include "machine/text_font.h"
#include "vga_fixture.h"

namespace machine {
namespace {

using testing::VgaTest;

constexpr uint32_t kBlue = 0x0000AA;
constexpr uint32_t kYellow = 0xFFFF55;
constexpr uint32_t kLightBlue = 0x5555FF;
constexpr uint32_t kGrey = 0xAAAAAA;

class VgaTextRenderTest : public VgaTest {
 protected:
  // The glyph access of a program that redefines characters: plane 2 opened
  // at A000h, then colour text mode restored.
  void OpenFontPlane() {
    Set(0x3C4, 0x02, 0x04);
    Set(0x3C4, 0x04, 0x07);
    Set(0x3CE, 0x04, 0x02);
    Set(0x3CE, 0x05, 0x00);
    Set(0x3CE, 0x06, 0x04);
  }
  void RestoreText() {
    Set(0x3C4, 0x02, 0x03);
    Set(0x3C4, 0x04, 0x03);
    Set(0x3CE, 0x04, 0x00);
    Set(0x3CE, 0x05, 0x10);
    Set(0x3CE, 0x06, 0x0E);
  }
  // The 9 x 16 pixels of a cell: each row's dots as bits 8..0 (1 = fg).
  std::array<unsigned, 16> CellBits(const Frame& f, int row, int col, uint32_t fg, uint32_t bg) {
    std::array<unsigned, 16> bits{};
    for (int line = 0; line < 16; ++line) {
      for (int dot = 0; dot < 9; ++dot) {
        uint32_t p = f.pixels[static_cast<size_t>(row * 16 + line) * f.width + col * 9 + dot];
        EXPECT_TRUE(p == fg || p == bg) << std::hex << p;
        if (p == fg) bits[line] |= 1u << (8 - dot);
      }
    }
    return bits;
  }
  static std::array<unsigned, 16> FontBits(uint8_t ch, bool ninthRepeats) {
    std::array<unsigned, 16> bits{};
    for (int line = 0; line < 16; ++line) {
      unsigned b = kTextFont8x16[ch * 16 + line];
      bits[line] = (b << 1) | (ninthRepeats ? (b & 1) : 0);
    }
    return bits;
  }
};

TEST_F(VgaTextRenderTest, GlyphRewrittenThroughPlaneTwoShowsAndTextStillWorks) {
  constexpr uint8_t kCode = 0xC4;  // a line character: the ninth dot repeats the eighth
  std::array<uint8_t, 16> glyph = {0xFF, 0x81, 0x81, 0x01, 0x80, 0x00, 0xAA, 0x55,
                                   0x0F, 0xF0, 0x3C, 0xC3, 0x18, 0x24, 0x42, 0xFF};
  std::array<uint8_t, 32> saved{};
  OpenFontPlane();
  for (int i = 0; i < 32; ++i) saved[i] = pc.Mem().Read8(0xA0000 + kCode * 32 + i);
  for (int i = 0; i < 32; ++i) pc.Mem().Write8(0xA0000 + kCode * 32 + i, i < 16 ? glyph[i] : 0);
  RestoreText();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(saved[i], kTextFont8x16[kCode * 16 + i]);

  PutCell(3, 7, kCode, 0x1E);
  PutCell(3, 8, 'A', 0x1E);
  Frame f = Render();
  std::array<unsigned, 16> bits = CellBits(f, 3, 7, kYellow, kBlue);
  for (int line = 0; line < 16; ++line) {
    EXPECT_EQ(bits[line], (glyph[line] << 1u) | (glyph[line] & 1u)) << line;
  }
  // The neighbour keeps the BIOS glyph, ninth column blank.
  EXPECT_EQ(CellBits(f, 3, 8, kYellow, kBlue), FontBits('A', false));

  // Text mode works after the restore: the BIOS writes, the CPU reads back.
  Int10(0x0200, 0, 0, 0x0000);
  Int10(0x0E4F);
  Int10(0x0E4B);
  EXPECT_EQ(Lines()[0], "OK");
  EXPECT_EQ(Lines()[3], "       ─A");
  EXPECT_EQ(pc.Mem().Read8(0xB8000), 'O');
  EXPECT_EQ(pc.Mem().Read8(0xB8001), 0x07);
}

TEST_F(VgaTextRenderTest, NinthColumnRepeatsOnlyForLineCharacters) {
  for (uint8_t ch : {0xB3, 0xC0, 0xDB, 0xDF, 0xE0}) {
    PutCell(0, 0, ch, 0x07);
    bool repeats = ch >= 0xC0 && ch <= 0xDF;
    EXPECT_EQ(CellBits(Render(), 0, 0, kGrey, 0), FontBits(ch, repeats)) << int(ch);
  }
  // Attribute mode control bit 2 off: the ninth column is background.
  Int10(0x1000, 0x0810 /* BH=08h */);
  PutCell(0, 0, 0xDB, 0x07);
  EXPECT_EQ(CellBits(Render(), 0, 0, kGrey, 0), FontBits(0xDB, false));
}

TEST_F(VgaTextRenderTest, BlinkBitSelectsBlinkOrBrightBackground) {
  PutCell(0, 0, ' ', 0x9E);
  EXPECT_EQ(Render().pixels[0], kBlue);  // blinking: bit 7 is no background bit
  Int10(0x1003, 0x0000);                 // intensity
  EXPECT_EQ(Render().pixels[0], kLightBlue);
  Int10(0x1003, 0x0001);
  EXPECT_EQ(Render().pixels[0], kBlue);
}

TEST_F(VgaTextRenderTest, CharacterMapSelectChoosesTheFontBlock) {
  // Block 1 (offset 16K in plane 2) for characters with attribute bit 3.
  OpenFontPlane();
  for (int i = 0; i < 16; ++i) pc.Mem().Write8(0xA4000 + 'A' * 32 + i, 0xF0);
  RestoreText();
  Set(0x3C4, 0x03, 0x04);  // bits 3-2 = 1: block 1 when attribute bit 3 is set
  PutCell(0, 0, 'A', 0x0F);
  PutCell(0, 1, 'A', 0x07);
  Frame f = Render();
  std::array<unsigned, 16> block1{};
  block1.fill(0xF0 << 1);
  EXPECT_EQ(CellBits(f, 0, 0, 0xFFFFFF, 0), block1);
  EXPECT_EQ(CellBits(f, 0, 1, kGrey, 0), FontBits('A', false));
}

TEST_F(VgaTextRenderTest, CursorIsDrawnOnlyWhenAsked) {
  Int10(0x0200, 0, 0, 0x0102);  // row 1, column 2: cursor lines 13-14
  auto at = [](const Frame& f, int line) {
    return f.pixels[static_cast<size_t>(16 + line) * 720 + 2 * 9 + 4];
  };
  EXPECT_EQ(at(Render(), 13), 0u);
  pc.Adapter().SetDrawCursor(true);
  Frame f = Render();
  EXPECT_EQ(at(f, 12), 0u);
  EXPECT_EQ(at(f, 13), kGrey);
  EXPECT_EQ(at(f, 14), kGrey);
  EXPECT_EQ(at(f, 15), 0u);
}

TEST_F(VgaTextRenderTest, PaletteAndDacChangesShowInTheText) {
  PutCell(0, 0, 0xDB, 0x01);
  Int10(0x1000, 0x3F01);                  // palette 1 -> DAC 3Fh
  Int10(0x1010, 0x003F, 0x0000, 0x2000);  // DAC 3Fh = (32, 0, 0)
  EXPECT_EQ(Render().pixels[0], 0x820000u);
  // Border colour: 1001h writes the overscan register, 1008h reads it.
  Int10(0x1001, 0x0500);
  EXPECT_EQ(Int10(0x1008).BH(), 0x05);
}

// The cells a terminal front end draws: characters, attributes, colours
// through palette and DAC, the blink mode, the cursor and the font as the
// program left it.
TEST_F(VgaTextRenderTest, TextScreenCellsCarryWhatTheScreenShows) {
  PutCell(0, 0, 'Q', 0x1E);
  PutCell(24, 79, 0xDB, 0x9C);
  Int10(0x0200, 0, 0, 0x0305);  // row 3, column 5
  OpenFontPlane();
  for (int i = 0; i < 16; ++i) pc.Mem().Write8(0xA0000 + 'Z' * 32 + i, 0xFF);
  RestoreText();
  Int10(0x1000, 0x3F01);                  // attribute colour 1 -> DAC 3Fh
  Int10(0x1010, 0x003F, 0x0000, 0x2000);  // DAC 3Fh = (32, 0, 0)

  TextScreen t;
  ASSERT_TRUE(pc.Adapter().ReadTextScreen(t));
  EXPECT_EQ(t.columns, 80);
  EXPECT_EQ(t.rows, 25);
  EXPECT_EQ(t.cellHeight, 16);
  EXPECT_EQ(t.cells[0], (TextScreen::Cell{'Q', 0x1E}));
  EXPECT_EQ(t.cells[24 * 80 + 79], (TextScreen::Cell{0xDB, 0x9C}));
  EXPECT_EQ(t.colours[1], 0x820000u);
  EXPECT_EQ(t.colours[14], kYellow);
  EXPECT_TRUE(t.blink);
  ASSERT_TRUE(t.cursorShown);
  EXPECT_EQ(t.cursorRow, 3);
  EXPECT_EQ(t.cursorColumn, 5);
  EXPECT_EQ(t.cursorFirstLine, 13);
  EXPECT_EQ(t.cursorLastLine, 14);
  EXPECT_EQ(t.Glyph({'Z', 0x07})[3], 0xFF);
  EXPECT_EQ(t.Glyph({'A', 0x07})[5], kTextFont8x16['A' * 16 + 5]);

  Int10(0x1003, 0x0000);     // intensity instead of blinking
  Int10(0x0100, 0, 0x2000);  // cursor off
  ASSERT_TRUE(pc.Adapter().ReadTextScreen(t));
  EXPECT_FALSE(t.blink);
  EXPECT_FALSE(t.cursorShown);

  Int10(0x0013);  // graphics: no cells
  EXPECT_FALSE(pc.Adapter().ReadTextScreen(t));
}

}  // namespace
}  // namespace machine
