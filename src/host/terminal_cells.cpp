#include "host/terminal_cells.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <optional>

#include "machine/cp437.h"
#include "machine/text_font.h"

namespace host {

namespace {

using machine::TextScreen;

// The standard colours of the 16 attributes, in attribute order, and the
// ANSI colour number of each (ANSI orders red before blue).
constexpr uint32_t kAttributeColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr int kAnsiOfAttribute[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int NearestAttributeColour(uint32_t rgb) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    long d = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const long a = (rgb >> shift) & 0xFF, b = (kAttributeColours[i] >> shift) & 0xFF;
      d += (a - b) * (a - b);
    }
    if (bestDistance < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

void AppendColour(std::string& out, uint32_t rgb, bool background, ColourDepth depth) {
  char text[48];
  if (depth == ColourDepth::kTrueColour) {
    std::snprintf(text, sizeof text, ";%d;2;%u;%u;%u", background ? 48 : 38, (rgb >> 16) & 0xFF,
                  (rgb >> 8) & 0xFF, rgb & 0xFF);
  } else {
    const int c = NearestAttributeColour(rgb);
    const int base = (c >= 8 ? 90 : 30) + (background ? 10 : 0);
    std::snprintf(text, sizeof text, ";%d", base + kAnsiOfAttribute[c & 7]);
  }
  out += text;
}

// What an attribute looks like on the terminal.
struct Look {
  uint32_t foreground = 0, background = 0;
  bool blinking = false, underlined = false;
  bool operator==(const Look&) const = default;
};

Look LookOf(const TextScreen& s, uint8_t attribute) {
  Look look;
  look.foreground = s.colours[attribute & 0x0F];
  look.background = s.colours[s.blink ? (attribute >> 4) & 0x07 : attribute >> 4];
  look.blinking = s.blink && (attribute & 0x80);
  look.underlined = s.monochrome && (attribute & 0x77) == 0x01;
  return look;
}

void AppendLook(std::string& out, const Look& look, ColourDepth depth) {
  out += "\x1b[0";
  if (look.blinking) out += ";5";
  if (look.underlined) out += ";4";
  AppendColour(out, look.foreground, false, depth);
  AppendColour(out, look.background, true, depth);
  out += 'm';
}

void AppendMove(std::string& out, int column, int row) {
  char text[32];
  std::snprintf(text, sizeof text, "\x1b[%d;%dH", row + 1, column + 1);
  out += text;
}

// The block element of each 2 x 2 pattern: bit 0 top left, 1 top right,
// 2 bottom left, 3 bottom right.
constexpr std::string_view kQuadrants[16] = {" ", "▘", "▝", "▀", "▖", "▌", "▞", "▛",
                                             "▗", "▚", "▐", "▜", "▄", "▙", "▟", "█"};

// Which quarters of a 8 x 16 glyph are more than half set.
int QuadrantPattern(const uint8_t* rows) {
  int pattern = 0;
  for (int quarter = 0; quarter < 4; ++quarter) {
    const uint8_t mask = (quarter & 1) ? 0x0F : 0xF0;
    int set = 0;
    for (int line = (quarter & 2) ? 8 : 0, end = line + 8; line < end; ++line)
      set += std::popcount(static_cast<unsigned>(rows[line] & mask));
    if (set >= 24) pattern |= 1 << quarter;
  }
  return pattern;
}

// A glyph the program redefined keeps its character when it still looks
// like it (a thicker box line: the same coarse pattern, the old dots mostly
// kept); otherwise it shows as the block element of its pattern, or a dot
// for a small mark.
std::string_view RedefinedGlyph(uint8_t character, const uint8_t* rows) {
  const uint8_t* standard = &machine::kTextFont8x16[character * 16u];
  if (std::equal(rows, rows + 16, standard)) return Cp437Glyph(character);
  int standardDots = 0, keptDots = 0, dots = 0;
  for (int line = 0; line < 16; ++line) {
    standardDots += std::popcount(static_cast<unsigned>(standard[line]));
    keptDots += std::popcount(static_cast<unsigned>(standard[line] & rows[line]));
    dots += std::popcount(static_cast<unsigned>(rows[line]));
  }
  const int pattern = QuadrantPattern(rows);
  if (pattern == QuadrantPattern(standard) && keptDots * 4 >= standardDots * 3)
    return Cp437Glyph(character);
  if (pattern == 0 && dots > 0) return "•";
  return kQuadrants[pattern];
}

}  // namespace

std::string_view Cp437Glyph(uint8_t character) {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) {
      const char32_t c = b == 0 ? U' ' : cp437::kToUnicode[b];
      std::string& s = t[b];
      if (c < 0x80) {
        s += static_cast<char>(c);
      } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return t;
  }();
  return table[character];
}

CellPlacement PlaceTextScreen(int columns, int rows, int terminalColumns, int terminalRows) {
  CellPlacement p;
  p.terminalColumns = terminalColumns;
  p.terminalRows = terminalRows;
  p.left = (terminalColumns - columns) / 2;
  p.top = (terminalRows - rows) / 2;
  return p;
}

std::string_view CellCharacter(const TextScreen& screen, const TextScreen::Cell& cell) {
  if (screen.cellHeight != 16) return Cp437Glyph(cell.character);
  const std::array<uint8_t, 32> rows = screen.Glyph(cell);
  return RedefinedGlyph(cell.character, rows.data());
}

std::string DrawTextScreen(const TextScreen* before, const TextScreen& now,
                           const CellPlacement& where, ColourDepth depth) {
  // Anything that changes every cell's look redraws them all.
  const bool whole = !before || before->columns != now.columns || before->rows != now.rows ||
                     before->colours != now.colours || before->blink != now.blink ||
                     before->monochrome != now.monochrome || before->cellHeight != now.cellHeight ||
                     before->fonts != now.fonts;
  std::string out;
  if (whole) {
    // Cleared in the screen's black, so that a larger terminal frames the
    // screen as a monitor would.
    out += "\x1b[0";
    AppendColour(out, now.colours[0], true, depth);
    out += "m\x1b[2J";
  }
  std::optional<Look> current;
  int atColumn = -1, atRow = -1;  // where the terminal's cursor is after the last cell
  for (int row = 0; row < now.rows; ++row) {
    const int y = row + where.top;
    if (y < 0 || y >= where.terminalRows) continue;
    for (int col = 0; col < now.columns; ++col) {
      const int x = col + where.left;
      if (x < 0 || x >= where.terminalColumns) continue;
      const size_t i = static_cast<size_t>(row) * now.columns + col;
      const TextScreen::Cell& cell = now.cells[i];
      if (!whole && before->cells[i] == cell) continue;
      if (x != atColumn || y != atRow) AppendMove(out, x, y);
      const Look look = LookOf(now, cell.attribute);
      if (look != current) {
        AppendLook(out, look, depth);
        current = look;
      }
      out += CellCharacter(now, cell);
      atColumn = x + 1;
      atRow = y;
    }
  }
  // The cursor: shown where the CRTC puts it, a block when it covers the
  // upper half of the cell, else an underline; both blink as the VGA's does.
  const int cx = now.cursorColumn + where.left, cy = now.cursorRow + where.top;
  const bool shown = now.cursorShown && cx >= 0 && cx < where.terminalColumns && cy >= 0 &&
                     cy < where.terminalRows;
  const bool block = now.cursorFirstLine <= now.cellHeight / 2;
  const bool wasShown = before && before->cursorShown;
  const bool cursorMoved = whole || !out.empty() || shown != wasShown ||
                           now.cursorColumn != before->cursorColumn ||
                           now.cursorRow != before->cursorRow ||
                           block != (before->cursorFirstLine <= before->cellHeight / 2);
  if (!cursorMoved) return out;
  if (shown) {
    AppendMove(out, cx, cy);
    out += block ? "\x1b[1 q" : "\x1b[3 q";
    out += "\x1b[?25h";
  } else {
    out += "\x1b[?25l";
  }
  return out;
}

}  // namespace host
