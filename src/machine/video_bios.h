// The video BIOS, interrupt 10h: mode set and query, cursor, pages,
// scrolling, character output and teletype, the palette and DAC calls, the
// display combination and EGA information calls. It keeps the BIOS data
// area's video fields and programs the adapter through its ports and the
// A000h-BFFFFh window, as a ROM BIOS does. A Super-VGA chip's own calls and
// a VESA BIOS hook the vector in front of it.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/registers.h"

namespace machine {

class Machine;
struct VideoModeInfo;

class VideoBios {
 public:
  // Installs itself on vector 10h and sets mode 3, as after POST.
  explicit VideoBios(Machine& machine);

  void Int10(Registers& regs);

  // AH=00h: AL = mode, bit 7 = keep the screen. False when the adapter has
  // no such mode (then nothing changes).
  bool SetMode(uint8_t modeAndFlag);
  // The mode set for any mode number the adapter's table has (the VESA and
  // chip calls use it with their own numbers).
  bool SetModeNumber(uint16_t mode, bool clear);
  // AH=0Eh on the active page: CR, LF, BS, BEL (a tone, nothing on screen); wraps at the last
  // column, scrolls at the last line. Standard output of DOS goes through here.
  // In graphics modes the character is drawn in graphicsColour.
  void Teletype(uint8_t ch, uint8_t graphicsColour = 0x07);
  void TeletypeText(std::string_view cp437);
  // What the program writes with int 10h 0Eh in a text mode reaches the
  // host's standard output too (as DOS output does), so that a message
  // written just before the program ends is not lost with the screen. DOS
  // turns this off while it writes, since it mirrors its own output.
  void SetMirrorTeletype(bool on) { mirrorTeletype_ = on; }
  // BEL: the speaker's half-second tone.
  void Beep();

 private:
  bool mirrorTeletype_ = true;

  struct Cell {
    int row, col;
  };

  void SetCursorShape(uint8_t start, uint8_t end);
  void SetCursorPosition(uint8_t page, uint8_t row, uint8_t col);
  Cell CursorPosition(uint8_t page) const;
  void SetActivePage(uint8_t page);
  void Scroll(int lines, bool up, uint8_t attribute, int top, int left, int bottom, int right);
  void WriteCharacters(uint8_t page, uint8_t ch, uint8_t attribute, uint16_t count,
                       bool withAttribute);
  uint32_t CellAddress(uint8_t page, int row, int col) const;
  bool TextMode() const;
  int Columns() const;

  // Character output in the graphics modes whose screen fits the A000h
  // window (the planar modes and mode 13h): cells 8 dots wide and the
  // mode's character height high.
  struct GraphicsText {
    bool packed;       // one byte per pixel (mode 13h), else planar
    int bytesPerLine;  // of one scan line (per plane in planar modes)
    int charHeight;
    int columns, rows;  // character cells on the screen
    uint32_t base;      // linear address of the active page
  };
  bool GraphicsTextLayout(uint8_t page, GraphicsText& layout) const;
  void DrawGlyph(const GraphicsText& layout, int row, int col, uint8_t ch, uint8_t colour);
  void GraphicsScroll(const GraphicsText& layout, int lines, bool up, uint8_t colour, int top,
                      int left, int bottom, int right);

  void Palette(Registers& regs);  // AH=10h
  void WriteAttribute(uint8_t index, uint8_t value);
  uint8_t ReadAttribute(uint8_t index);
  void SetDac(uint8_t index, uint8_t r, uint8_t g, uint8_t b);
  void LoadDefaultDac(const VideoModeInfo& mode);
  void LoadTextFont();

  uint8_t Bda8(uint16_t offset) const;
  uint16_t Bda16(uint16_t offset) const;
  void SetBda8(uint16_t offset, uint8_t value);
  void SetBda16(uint16_t offset, uint16_t value);
  void OutIndexed(uint16_t port, uint8_t index, uint8_t value);
  uint8_t InIndexed(uint16_t port, uint8_t index);
  uint16_t CrtcPort() const;

  Machine& machine_;
};

}  // namespace machine
