/*
 * Emulates a text window on the real text screen. Characters and attributes go straight into video
 * memory through PutCell and PutCells, while the cursor is kept by the BIOS: it is read from the
 * BIOS data area and set through interrupt 10h. Window positions are relative to `window`, cell
 * access uses absolute screen coordinates, and both count from 1. TextAttr colours whatever Write,
 * the clearing routines and scrolling produce.
 */
#include "store/text_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "machine/dos.h"
#include "machine/machine.h"

namespace store {

uint8_t TextAttr = 0x07;

namespace {

constexpr uint32_t kBiosVideoMode = 0x49;
constexpr uint32_t kBiosColumns = 0x4A;
constexpr uint32_t kBiosPageOffset = 0x4E;
constexpr uint32_t kBiosCursorPage0 = 0x50;
constexpr uint32_t kBiosRowsMinusOne = 0x84;

// Absolute, inclusive corners; Window and TextScreenStartup set them.
TextRect window;

machine::Segment BiosData() { return machine::Machine::Current().RealSegment(0x40); }
machine::Segment Screen() { return machine::Machine::Current().RealSegment(TextScreenSegment()); }

// Two bytes per cell, counted from the start of the active page. With 80 columns, x = 3 and y = 2
// give (80 + 2) * 2 = 164.
uint32_t CellOffset(int x, int y) {
  return BiosData().Read16(kBiosPageOffset) +
         static_cast<uint32_t>(((y - 1) * ScreenColumns() + (x - 1)) * 2);
}

// Absolute cursor from the BIOS data area (page 0), 1-based.
void CursorAbs(int& x, int& y) {
  machine::Segment bda = BiosData();
  x = bda.Read8(kBiosCursorPage0) + 1;
  y = bda.Read8(kBiosCursorPage0 + 1) + 1;
}

void SetCursorAbs(int x, int y) {
  machine::Registers r;
  // Function 02h on page 0; the BIOS counts rows and columns from 0.
  r.ax = 0x0200;
  r.bx = 0;
  r.SetDH(static_cast<uint8_t>(y - 1));
  r.SetDL(static_cast<uint8_t>(x - 1));
  machine::Machine::Current().Intr(0x10, r);
}

void ScrollWindowUp() {
  int width = window.x2 - window.x1 + 1;
  std::vector<uint16_t> row(width);
  // Top to bottom, so that each row is read before it is overwritten. Columns outside the window
  // stay put; a window of one row is just cleared.
  for (int y = window.y1; y < window.y2; ++y) {
    ReadCells(window.x1, y + 1, row.data(), width);
    PutCells(window.x1, y, row.data(), width);
  }
  std::fill(row.begin(), row.end(), static_cast<uint16_t>(TextAttr << 8 | ' '));
  PutCells(window.x1, window.y2, row.data(), width);
}

void Beep() {
  machine::Registers r;
  // Teletype output of character 7 sounds the bell and leaves the cursor alone.
  r.ax = 0x0E07;
  r.bx = 0x0007;
  machine::Machine::Current().Intr(0x10, r);
}

// Puts the cursor back inside the window after the screen mode or the
// window changed under it.
void ClampCursor(int& x, int& y) {
  x = std::clamp(x, window.x1, window.x2);
  y = std::clamp(y, window.y1, window.y2);
}

}  // namespace

TextRect CurrentWindow() { return window; }

int ScreenColumns() {
  int c = BiosData().Read16(kBiosColumns);
  // An empty BIOS field falls back to the standard 80 columns.
  return c > 0 ? c : 80;
}

int ScreenRows() {
  int r = BiosData().Read8(kBiosRowsMinusOne);
  // The BIOS keeps the last row's index: 24 means 25 rows, and 0 is taken as 25 too.
  return r > 0 ? r + 1 : 25;
}

uint16_t TextScreenSegment() { return BiosData().Read8(kBiosVideoMode) == 7 ? 0xB000 : 0xB800; }

void TextColor(int colour) { TextAttr = static_cast<uint8_t>((TextAttr & 0xF0) | (colour & 0x0F)); }
void TextBackground(int colour) {
  // Backgrounds 8 to 15 set bit 7, which text modes show as blinking unless bright backgrounds are
  // switched on.
  TextAttr = static_cast<uint8_t>((TextAttr & 0x0F) | ((colour & 0x0F) << 4));
}

void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > ScreenColumns() || y2 > ScreenRows() || x1 > x2 || y1 > y2) return;
  window = {x1, y1, x2, y2};
  GotoXY(1, 1);
}

void GotoXY(int x, int y) {
  int ax = window.x1 + x - 1, ay = window.y1 + y - 1;
  // A target outside the window is ignored, not clamped; the cursor stays.
  if (x < 1 || y < 1 || ax > window.x2 || ay > window.y2) return;
  SetCursorAbs(ax, ay);
}

// Can lie outside 1 to the window's width when the cursor is outside the window.
int WhereX() {
  int x, y;
  CursorAbs(x, y);
  return x - window.x1 + 1;
}

int WhereY() {
  int x, y;
  CursorAbs(x, y);
  return y - window.y1 + 1;
}

void ClrScr() {
  int width = window.x2 - window.x1 + 1;
  std::vector<uint16_t> row(width, static_cast<uint16_t>(TextAttr << 8 | ' '));
  for (int y = window.y1; y <= window.y2; ++y) PutCells(window.x1, y, row.data(), width);
  SetCursorAbs(window.x1, window.y1);
}

// Clears up to and including the window's last column. The cells are stored directly, so nothing
// scrolls and the cursor does not move.
void ClrEol() {
  int x, y;
  CursorAbs(x, y);
  ClampCursor(x, y);
  int count = window.x2 - x + 1;
  std::vector<uint16_t> row(count, static_cast<uint16_t>(TextAttr << 8 | ' '));
  PutCells(x, y, row.data(), count);
}

// Position is tracked in x and y and handed to the BIOS once at the end. Bell, backspace, line
// feed and carriage return act as controls; other bytes, including those below 32, are drawn as
// characters.
void Write(std::string_view text) {
  if (text.empty()) return;
  int x, y;
  CursorAbs(x, y);
  ClampCursor(x, y);
  // Moves down without changing the column, which is why WriteLn sends a carriage return first.
  auto lineFeed = [&] {
    if (y < window.y2) {
      ++y;
    } else {
      ScrollWindowUp();
    }
  };
  for (char c : text) {
    auto b = static_cast<uint8_t>(c);
    switch (b) {
      case 7:
        Beep();
        break;
      case 8:
        if (x > window.x1) --x;
        break;
      case 10:
        lineFeed();
        break;
      case 13:
        x = window.x1;
        break;
      default:
        PutCell(x, y, b, TextAttr);
        // The wrap happens as soon as the last column is filled, so a character in the bottom
        // right cell scrolls the window at once.
        if (++x > window.x2) {
          x = window.x1;
          lineFeed();
        }
    }
  }
  SetCursorAbs(x, y);
  machine::Machine::Current().Dos().MirrorToHost(text);
}

void WriteLn(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  Write(line);
}

// Goes past the window, TextAttr and the host mirror of Write.
void WriteDos(std::string_view text) {
  machine::Machine::Current().Dos().Write(1, text.data(), static_cast<uint32_t>(text.size()));
}

void PutCell(int x, int y, uint8_t character, uint8_t attribute) {
  Screen().Write16(CellOffset(x, y), static_cast<uint16_t>(attribute << 8 | character));
}

uint16_t ReadCell(int x, int y) { return Screen().Read16(CellOffset(x, y)); }

// Cells are laid out as the screen wants them, character byte first, then attribute. There is no
// clipping: a count past the right edge runs on into the next row.
void PutCells(int x, int y, const uint16_t* cells, int count) {
  if (count <= 0) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
  for (int i = 0; i < count; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(cells[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(cells[i] >> 8);
  }
  Screen().WriteBlock(CellOffset(x, y), bytes.data(), bytes.size());
}

void ReadCells(int x, int y, uint16_t* cells, int count) {
  if (count <= 0) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
  Screen().ReadBlock(CellOffset(x, y), bytes.data(), bytes.size());
  for (int i = 0; i < count; ++i)
    cells[i] = static_cast<uint16_t>(bytes[2 * i + 1] << 8 | bytes[2 * i]);
}

// Reads the screen size from the BIOS, so it must follow a mode set, not precede it.
void TextScreenStartup() {
  TextAttr = 0x07;
  window = {1, 1, ScreenColumns(), ScreenRows()};
}

}  // namespace store
