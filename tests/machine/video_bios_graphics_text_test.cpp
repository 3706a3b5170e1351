#include "machine/text_font.h"
#include "vga_fixture.h"

namespace machine {
namespace {

using testing::VgaTest;

class VideoBiosGraphicsTextTest : public VgaTest {
 protected:
  // Whether each pixel of a cell has the colour: one bit per dot, rows top down.
  std::vector<uint8_t> Cell(const Frame& f, int row, int col, int charHeight, uint32_t rgb) {
    std::vector<uint8_t> rows;
    for (int line = 0; line < charHeight; ++line) {
      uint8_t bits = 0;
      for (int dot = 0; dot < 8; ++dot) {
        uint32_t p =
            f.pixels[static_cast<size_t>(row * charHeight + line) * f.width + col * 8 + dot];
        if (p == rgb) bits |= static_cast<uint8_t>(0x80 >> dot);
      }
      rows.push_back(bits);
    }
    return rows;
  }
  static std::vector<uint8_t> Glyph(uint8_t ch, int charHeight) {
    std::vector<uint8_t> rows;
    for (int line = 0; line < charHeight; ++line)
      rows.push_back(kTextFont8x16[ch * 16 + line * 16 / charHeight]);
    return rows;
  }
};

TEST_F(VideoBiosGraphicsTextTest, CharactersAreDrawnInTheColourAndXorAway) {
  struct Case {
    uint8_t mode;
    int charHeight;
  } cases[] = {{0x0D, 8}, {0x10, 14}, {0x12, 16}, {0x13, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    Int10(c.mode);
    Int10(0x0200, 0, 0, 0x0201);  // row 2, column 1
    Int10(0x0947, 0x000C, 2);     // 'G' twice in light red
    Frame f = Render();
    EXPECT_EQ(Cell(f, 2, 1, c.charHeight, 0xFF5555), Glyph('G', c.charHeight));
    EXPECT_EQ(Cell(f, 2, 2, c.charHeight, 0xFF5555), Glyph('G', c.charHeight));
    EXPECT_EQ(Cell(f, 2, 3, c.charHeight, 0xFF5555), std::vector<uint8_t>(c.charHeight, 0));
    Int10(0x0947, 0x008C, 1);  // XOR the same glyph: the cell is clear again
    EXPECT_EQ(Cell(Render(), 2, 1, c.charHeight, 0), std::vector<uint8_t>(c.charHeight, 0xFF));
  }
}

TEST_F(VideoBiosGraphicsTextTest, TeletypeScrollsTheGraphicsScreen) {
  Int10(0x0012);
  // The BIOS leaves the registers as it found them for the program.
  Set(0x3CE, 0x08, 0x3C);
  Int10(0x0200, 0, 0, 0x1D00);  // last row (29), column 0
  Int10(0x0E41, 0x000E);        // 'A' in yellow
  EXPECT_EQ(Get(0x3CE, 0x08), 0x3C);
  EXPECT_EQ(Get(0x3CE, 0x05), 0x00);
  Set(0x3CE, 0x08, 0xFF);
  Frame f = Render();
  EXPECT_EQ(Cell(f, 29, 0, 16, 0xFFFF55), Glyph('A', 16));
  Int10(0x0E0D, 0x000E);
  Int10(0x0E0A, 0x000E);  // line feed on the last row: everything moves up
  f = Render();
  EXPECT_EQ(Cell(f, 28, 0, 16, 0xFFFF55), Glyph('A', 16));
  EXPECT_EQ(Cell(f, 29, 0, 16, 0), std::vector<uint8_t>(16, 0xFF));
  Registers r = Int10(0x0300);
  EXPECT_EQ(r.dx, 0x1D00);
  // Scroll down a window with a fill colour.
  Int10(0x0701, 0x0100, 0x0000, 0x0104);  // rows 0-1, columns 0-4, blue
  f = Render();
  EXPECT_EQ(f.pixels[0], 0x0000AAu);              // the new row 0
  EXPECT_EQ(f.pixels[15 * 640 + 39], 0x0000AAu);  // to its last line and column 4
  EXPECT_EQ(f.pixels[40], 0u);                    // column 5 is outside
  EXPECT_EQ(f.pixels[16 * 640], 0u);              // row 1: the old, empty row 0
}

}  // namespace
}  // namespace machine
