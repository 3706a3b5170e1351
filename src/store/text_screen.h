// The run time's text screen services: a text attribute, a window, the
// cursor, clearing, and writing with line ends and scrolling inside the
// window. Cells are written straight into the text screen (B800h, B000h in
// mode 7); the cursor is moved with the video BIOS. What is written with
// Write and WriteLn is the program's standard output, so it also goes to the
// host's terminal.
#pragma once

#include <cstdint>
#include <string_view>

namespace store {

// Attribute of the cells written: background << 4 | foreground.
extern uint8_t TextAttr;

// The window in screen coordinates, 1-based and inclusive.
struct TextRect {
  int x1 = 1, y1 = 1, x2 = 80, y2 = 25;
};
TextRect CurrentWindow();

void TextColor(int colour);
void TextBackground(int colour);
// Sets the window (screen coordinates) and puts the cursor at its top left;
// a rectangle outside the screen is ignored.
void Window(int x1, int y1, int x2, int y2);
// Cursor positions relative to the window.
void GotoXY(int x, int y);
int WhereX();
int WhereY();
void ClrScr();
void ClrEol();
void Write(std::string_view text);
void WriteLn(std::string_view text = {});

// Writes to DOS standard output (handle 1), as after reopening it.
void WriteDos(std::string_view text);

// Direct cell access in screen coordinates (1-based), without moving the
// cursor and without scrolling.
void PutCell(int x, int y, uint8_t character, uint8_t attribute);
uint16_t ReadCell(int x, int y);  // attribute << 8 | character
void PutCells(int x, int y, const uint16_t* cells, int count);
void ReadCells(int x, int y, uint16_t* cells, int count);

int ScreenColumns();
int ScreenRows();
// Segment of the text screen: B000h in video mode 7, else B800h.
uint16_t TextScreenSegment();

// Resets the services to the state after a mode set (window = screen,
// attribute 7); the unit start-up calls it.
void TextScreenStartup();

}  // namespace store
