/*
 * Tests the drawing of a DOS text screen on a terminal by replaying the escape sequences into a
 * small terminal model and looking at the cells it ends up with. DrawTextScreen gets the previous
 * screen, or null for a full draw, and the new one, so the tests can compare an incremental redraw
 * with a fresh one. PlaceTextScreen supplies the offset between screen and terminal. Other tests
 * cover the glyph table, colours, cursor, and characters whose font was redefined.
 */
#include "host/terminal_cells.h"

#include <gtest/gtest.h>

#include <random>

#include "machine/cp437.h"
#include "machine/text_font.h"

namespace host {
namespace {

using machine::TextScreen;

// Enough of a terminal to replay what DrawTextScreen writes: cursor
// positioning, SGR (kept as the text of the last one), erase display,
// private modes and the cursor shape, UTF-8 text.
struct MiniTerminal {
  // Equality compares the SGR text and not the resulting look, so two draws match only if they set
  // the same parameters in the same order.
  struct Cell {
    std::string text = " ";
    std::string sgr;
    bool operator==(const Cell&) const = default;
  };
  int columns, rows;
  std::vector<Cell> cells;
  int x = 0, y = 0;
  // Attributes in force for the next characters, as the raw parameter text.
  std::string sgr;
  bool cursorVisible = true;
  std::string cursorShape;
  // Also counts characters that fall outside the grid.
  int written = 0;  // characters written
  bool wroteOutside = false;

  MiniTerminal(int c, int r) : columns(c), rows(r), cells(static_cast<size_t>(c) * r) {}

  // A failed ASSERT leaves only this function: the rest of the bytes is not played, but the
  // calling test goes on.
  void Play(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
      if (s[i] == '\x1b') {
        ASSERT_LT(i + 1, s.size());
        ASSERT_EQ(s[i + 1], '[') << "only CSI is written";
        // Parameters run up to the first byte from 0x40 to 0x7E, which names the command. "3;5H"
        // gives the parameters "3;5" and the command H, and puts the cursor at x = 4, y = 2.
        size_t end = i + 2;
        while (end < s.size() && !(s[end] >= 0x40 && s[end] <= 0x7E)) ++end;
        ASSERT_LT(end, s.size());
        const std::string params(s.substr(i + 2, end - i - 2));
        const char final = s[end];
        if (final == 'H') {
          // Parameters that are left out count as 1, so a bare H goes to the top left corner.
          int r = 1, c = 1;
          std::sscanf(params.c_str(), "%d;%d", &r, &c);
          y = r - 1;
          x = c - 1;
        } else if (final == 'm') {
          // Replaces the old text instead of adding to it. This matches a real terminal as long as
          // every sequence begins with the reset 0, as the ones expected below do.
          sgr = params;
        } else if (final == 'J') {
          EXPECT_EQ(params, "2");
          // Erased cells take the attributes in force at that moment, so the order of SGR and
          // erase matters.
          for (Cell& cell : cells) cell = Cell{" ", sgr};
        } else if (final == 'h' || final == 'l') {
          // Of the private modes only 25, the cursor's visibility, is tracked; others are accepted
          // and ignored.
          if (params == "?25") cursorVisible = final == 'h';
        } else if (final == 'q') {
          cursorShape = params;
        } else {
          ADD_FAILURE() << "unexpected sequence " << params << final;
        }
        i = end + 1;
        continue;
      }
      size_t start = i;
      // Moves i past one whole character, so the bytes from start to i are its complete UTF-8
      // form.
      cp437::DecodeUtf8(s, i);
      if (x < 0 || x >= columns || y < 0 || y >= rows) {
        wroteOutside = true;
      } else {
        cells[static_cast<size_t>(y) * columns + x] =
            Cell{std::string(s.substr(start, i - start)), sgr};
      }
      // There is no wrap at the right edge: another character written there without repositioning
      // sets wroteOutside.
      ++x;
      ++written;
    }
  }
  std::string Text(int row) const {
    std::string line;
    for (int c = 0; c < columns; ++c) line += cells[static_cast<size_t>(row) * columns + c].text;
    return line;
  }
  // Does not check its arguments; the position has to lie inside the grid.
  const Cell& At(int col, int row) const { return cells[static_cast<size_t>(row) * columns + col]; }
};

// A blank screen of spaces in attribute 0x07, with the standard 16 colours and the BIOS font in
// each character set.
TextScreen Screen(int columns, int rows) {
  TextScreen t;
  t.columns = columns;
  t.rows = rows;
  t.cells.assign(static_cast<size_t>(columns) * rows, TextScreen::Cell{' ', 0x07});
  for (int i = 0; i < 16; ++i) {
    constexpr uint32_t kStandard[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                        0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                        0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    t.colours[i] = kStandard[i];
  }
  for (auto& font : t.fonts) {
    // Every character has a slot of 32 bytes, of which the 8x16 font fills the first 16. "A" (65)
    // is copied from offset 1040 to offset 2080.
    font.assign(256 * 32, 0);
    for (int c = 0; c < 256; ++c)
      std::copy_n(&machine::kTextFont8x16[c * 16], 16, font.begin() + c * 32);
  }
  return t;
}

// Writes bytes, not UTF-8, one per cell. Text longer than the rest of the row would run on into
// the next row.
void Put(TextScreen& t, int col, int row, std::string_view cp437Text, uint8_t attribute) {
  for (char c : cp437Text)
    t.cells[static_cast<size_t>(row) * t.columns + col++] = {static_cast<uint8_t>(c), attribute};
}

TEST(TerminalCellsTest, EveryCodePage437ByteShowsAsItsGlyph) {
  // Byte 0 is left out because it shows as a space, which converts back to 32 and not to 0.
  for (int b = 1; b < 256; ++b) {
    std::string_view glyph = Cp437Glyph(static_cast<uint8_t>(b));
    size_t i = 0;
    EXPECT_EQ(cp437::FromUnicode(cp437::DecodeUtf8(glyph, i)), b) << b;
    // The glyph must be exactly one character, with no bytes left over.
    EXPECT_EQ(i, glyph.size());
  }
  EXPECT_EQ(Cp437Glyph(0), " ");
  EXPECT_EQ(Cp437Glyph(0x84), "ä");
  EXPECT_EQ(Cp437Glyph(0x01), "☺");
  EXPECT_EQ(Cp437Glyph(0xC9), "╔");
}

// A first draw writes every cell; after a change only the changed cells
// are written, and the terminal then shows the new screen exactly.
TEST(TerminalCellsTest, RedrawWritesOnlyChangedCellsAndEndsAtTheSameScreen) {
  // The fixed seed makes every run draw the same screens, so a failing round can be repeated.
  std::mt19937 random(437);
  TextScreen before = Screen(80, 25);
  const CellPlacement where = PlaceTextScreen(80, 25, 80, 25);
  MiniTerminal full(80, 25), incremental(80, 25);
  incremental.Play(DrawTextScreen(nullptr, before, where, ColourDepth::kSixteen));
  EXPECT_EQ(incremental.written, 80 * 25);
  for (int round = 0; round < 20; ++round) {
    TextScreen now = before;
    const int changes = 1 + static_cast<int>(random() % 40);
    for (int k = 0; k < changes; ++k) {
      TextScreen::Cell& cell = now.cells[random() % now.cells.size()];
      // Any character and attribute can come up, including the byte 0 and blinking or bright
      // backgrounds.
      cell = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
    }
    int changed = 0;
    // Counted by comparison, since the random changes may hit a cell twice or put back what was
    // there.
    for (size_t i = 0; i < now.cells.size(); ++i) changed += now.cells[i] != before.cells[i];
    incremental.written = 0;
    incremental.Play(DrawTextScreen(&before, now, where, ColourDepth::kSixteen));
    EXPECT_EQ(incremental.written, changed);
    MiniTerminal fresh(80, 25);
    fresh.Play(DrawTextScreen(nullptr, now, where, ColourDepth::kSixteen));
    // Stops at the first difference, because later rounds build on this terminal's state.
    ASSERT_EQ(incremental.cells, fresh.cells) << round;
    // The terminal now shows this screen, so it becomes the previous one for the next round.
    before = std::move(now);
  }
  // Nothing changed: nothing written.
  EXPECT_EQ(DrawTextScreen(&before, before, where, ColourDepth::kSixteen), "");
}

TEST(TerminalCellsTest, AttributesBecomeColoursBlinkingOrBrightBackgroundAndUnderline) {
  struct Case {
    uint8_t attribute;
    bool blink, mono;
    ColourDepth depth;
    std::string sgr;
  };
  // The low four bits of an attribute are the foreground, bits 4 to 6 the background. Bit 7 means
  // blinking or a bright background, depending on the blink flag: 0x9E is yellow on blue with SGR
  // 5, or yellow on bright blue (104). DOS and SGR number colours differently: blue is 1 in DOS
  // but 4 in SGR, hence 44. On a monochrome screen foreground 1 means underlined.
  const Case cases[] = {
      {0x1E, true, false, ColourDepth::kSixteen, "0;93;44"},  // yellow on blue
      {0x07, true, false, ColourDepth::kSixteen, "0;37;40"},
      {0x4F, true, false, ColourDepth::kSixteen, "0;97;41"},  // white on red
      {0x9E, true, false, ColourDepth::kSixteen, "0;5;93;44"},
      {0x9E, false, false, ColourDepth::kSixteen, "0;93;104"},  // bright blue background
      {0x1E, true, false, ColourDepth::kTrueColour, "0;38;2;255;255;85;48;2;0;0;170"},
      {0x01, true, true, ColourDepth::kSixteen, "0;4;34;40"},
      {0x70, true, true, ColourDepth::kSixteen, "0;30;47"},
  };
  for (const Case& c : cases) {
    TextScreen t = Screen(4, 1);
    t.blink = c.blink;
    t.monochrome = c.mono;
    // The cells around it keep 0x07, so the tested attribute has to be switched on for this one
    // cell.
    Put(t, 1, 0, "A", c.attribute);
    MiniTerminal term(4, 1);
    term.Play(DrawTextScreen(nullptr, t, PlaceTextScreen(4, 1, 4, 1), c.depth));
    EXPECT_EQ(term.At(1, 0).sgr, c.sgr) << std::hex << int(c.attribute);
  }
  // The program's own palette: the nearest of the 16 colours, or exact.
  TextScreen t = Screen(1, 1);
  // 0xF0F0F0 lies nearer to white than to light grey and 0x200000 nearest to black, so colours 7
  // and 0 come out as 97 and 40. With true colour the exact values 240 and 32 appear.
  t.colours[7] = 0xF0F0F0;
  t.colours[0] = 0x200000;
  MiniTerminal term(1, 1);
  term.Play(DrawTextScreen(nullptr, t, PlaceTextScreen(1, 1, 1, 1), ColourDepth::kSixteen));
  EXPECT_EQ(term.At(0, 0).sgr, "0;97;40");
  term.Play(DrawTextScreen(nullptr, t, PlaceTextScreen(1, 1, 1, 1), ColourDepth::kTrueColour));
  EXPECT_EQ(term.At(0, 0).sgr, "0;38;2;240;240;240;48;2;32;0;0");
}

TEST(TerminalCellsTest, PaletteChangeRedrawsEveryCell) {
  TextScreen a = Screen(10, 3);
  TextScreen b = a;
  // No cell uses colour 1, yet all 30 are expected again: a palette change is not traced to the
  // cells it affects.
  b.colours[1] = 0x123456;
  MiniTerminal term(10, 3);
  term.Play(DrawTextScreen(&a, b, PlaceTextScreen(10, 3, 10, 3), ColourDepth::kSixteen));
  EXPECT_EQ(term.written, 30);
  b = a;
  // This flag changes the meaning of attribute bit 7, so it too calls for a full redraw although
  // no cell differs.
  b.blink = false;
  term.written = 0;
  term.Play(DrawTextScreen(&a, b, PlaceTextScreen(10, 3, 10, 3), ColourDepth::kSixteen));
  EXPECT_EQ(term.written, 30);
}

TEST(TerminalCellsTest, ScreenIsCentredInALargerTerminalAndClippedEvenlyInASmallerOne) {
  // Half of the spare room goes in front: (100 - 80) / 2 = 10 columns and (31 - 25) / 2 = 3 rows.
  EXPECT_EQ(PlaceTextScreen(80, 25, 100, 31), (CellPlacement{10, 3, 100, 31}));
  // A negative offset is the part cut off at the left and top: (60 - 80) / 2 = -10 and (21 - 25) /
  // 2 = -2.
  EXPECT_EQ(PlaceTextScreen(80, 25, 60, 21), (CellPlacement{-10, -2, 60, 21}));
  TextScreen t = Screen(80, 25);
  Put(t, 0, 0, "L", 0x07);
  // The first cell that survives the clipping: column 10 - 10 and row 2 - 2 give the corner of the
  // small terminal.
  Put(t, 10, 2, "M", 0x07);
  Put(t, 79, 24, "R", 0x07);
  t.cursorShown = true;
  t.cursorColumn = 79;  // off the small terminal: hidden
  t.cursorRow = 24;
  MiniTerminal small(60, 21);
  small.Play(DrawTextScreen(nullptr, t, PlaceTextScreen(80, 25, 60, 21), ColourDepth::kSixteen));
  EXPECT_FALSE(small.wroteOutside);
  EXPECT_EQ(small.At(0, 0).text, "M");
  EXPECT_EQ(small.written, 60 * 21);
  EXPECT_FALSE(small.cursorVisible);
  MiniTerminal large(100, 31);
  large.Play(DrawTextScreen(nullptr, t, PlaceTextScreen(80, 25, 100, 31), ColourDepth::kSixteen));
  EXPECT_EQ(large.At(10, 3).text, "L");
  // Column 79 + 10 and row 24 + 3.
  EXPECT_EQ(large.At(89, 27).text, "R");
  EXPECT_EQ(large.x, 89);  // the cursor on its cell
  EXPECT_EQ(large.y, 27);
  EXPECT_TRUE(large.cursorVisible);
}

TEST(TerminalCellsTest, CursorShapeFollowsTheCrtcLines) {
  TextScreen t = Screen(10, 2);
  t.cursorShown = true;
  t.cursorColumn = 3;
  t.cursorRow = 1;
  // Two scan lines low in the character cell make an underline; 0 to 15 further down cover the
  // whole cell and make a block.
  t.cursorFirstLine = 13;
  t.cursorLastLine = 14;
  MiniTerminal term(10, 2);
  term.Play(DrawTextScreen(nullptr, t, PlaceTextScreen(10, 2, 10, 2), ColourDepth::kSixteen));
  // The space belongs to the sequence: it stands between the number and the final q, and the model
  // keeps it as part of the parameters.
  EXPECT_EQ(term.cursorShape, "3 ");  // blinking underline
  EXPECT_EQ(term.x, 3);
  EXPECT_EQ(term.y, 1);
  EXPECT_TRUE(term.cursorVisible);
  TextScreen block = t;
  block.cursorFirstLine = 0;
  block.cursorLastLine = 15;
  // No cell differs between the two screens, so the cursor has to be compared separately from the
  // cells for the new shape to be sent.
  term.Play(DrawTextScreen(&t, block, PlaceTextScreen(10, 2, 10, 2), ColourDepth::kSixteen));
  EXPECT_EQ(term.cursorShape, "1 ");  // blinking block
  TextScreen moved = block;
  moved.cursorColumn = 7;
  term.Play(DrawTextScreen(&block, moved, PlaceTextScreen(10, 2, 10, 2), ColourDepth::kSixteen));
  EXPECT_EQ(term.x, 7);
  TextScreen off = moved;
  off.cursorShown = false;
  term.Play(DrawTextScreen(&moved, off, PlaceTextScreen(10, 2, 10, 2), ColourDepth::kSixteen));
  EXPECT_FALSE(term.cursorVisible);
}

// Glyphs a program redefines: a thicker box line keeps its character,
// block letter pieces show as the block element they look like.
TEST(TerminalCellsTest, RedefinedGlyphsShowAsTheBlockElementTheyLookLike) {
  struct Case {
    uint8_t character;
    std::array<uint8_t, 16> rows;
    std::string_view shows;
  };
  // Each row is one byte with the leftmost pixel in the highest bit. In 0xD1 the upper left
  // quarter has 24 of its 32 pixels set and the whole upper half is shown; in 0xD4 it has 16 of 32
  // and only the upper right quarter is shown.
  const Case cases[] = {
      {0xB3,
       {0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C,
        0x3C},
       "│"},
      {0xDA, {0, 0, 0, 0, 0, 0, 0x0F, 0x1F, 0x3F, 0x3F, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C}, "┌"},
      {0xCF,
       {0x0F, 0x3F, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF},
       "█"},
      {0xD1, {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x7F, 0x3F, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0}, "▀"},
      {0xD4, {0x0F, 0x3F, 0x7F, 0x7F, 0x7F, 0x7F, 0x3F, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0}, "▝"},
      {0xBE, {0, 0, 0, 0, 0, 0x3C, 0x7E, 0x7E, 0x7E, 0x7E, 0x3C, 0, 0, 0, 0, 0}, "•"},
      {'A',
       {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0,
        0xF0},
       "▌"},
  };
  for (const Case& c : cases) {
    TextScreen t = Screen(1, 1);
    // Changes the character in set 0 only, which attribute 0x07 selects because its bit 3 is
    // clear.
    std::copy(c.rows.begin(), c.rows.end(), t.fonts[0].begin() + c.character * 32);
    EXPECT_EQ(CellCharacter(t, {c.character, 0x07}), c.shows) << int(c.character);
    // The other character set (attribute bit 3) still has the BIOS glyph.
    EXPECT_EQ(CellCharacter(t, {c.character, 0x0F}), Cp437Glyph(c.character));
  }
}

}  // namespace
}  // namespace host
