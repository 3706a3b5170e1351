// Text output of the video BIOS: cursor, pages, scrolling, characters and
// the teletype, on the text screen at B800h (B000h in mode 7).
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "machine/machine.h"
#include "machine/vga.h"
#include "machine/vga_ports.h"
#include "machine/video_bios.h"
#include "machine/video_bios_data.h"

namespace machine {

namespace {

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kBlank = 0x20;
// The data area has cursor slots for eight pages.
constexpr int kPages = 8;
constexpr int kMaxColumns = 256;

// The BIOS's bell: timer 2 at 1193182 / 1331 Hz (about 896 Hz) for half a
// second.
constexpr uint16_t kBellDivisor = 1331;
constexpr uint32_t kBellMs = 500;
constexpr uint16_t kTimer2 = 0x42;
constexpr uint16_t kTimerControl = 0x43;
constexpr uint16_t kSystemControl = 0x61;
// Sets timer 2 to a square wave with its divisor loaded low byte first, then high, so two writes
// to the timer port must follow.
constexpr uint8_t kTimer2SquareWave = 0xB6;
// Bit 0 gates timer 2 and bit 1 passes its output to the speaker; the tone needs both.
constexpr uint8_t kSpeakerOn = 0x03;

// Cursor lines of an 8-line cell moved to a taller cell: the top lines stay,
// the lower ones move down with the cell's bottom.
uint8_t EmulatedCursorLine(uint8_t line, int charHeight) {
  return line < 3 ? line : static_cast<uint8_t>(line + charHeight - 9);
}

}  // namespace

// Two bytes per cell, with the offset wrapped at 32 KB so that odd page sizes or positions stay
// within the text window. With 80 columns and a page size of 1000h, page 1, row 2, column 5 is
// B8000h + 1000h + 165 * 2 = B914Ah.
uint32_t VideoBios::CellAddress(uint8_t page, int row, int col) const {
  const VideoModeInfo* mode = machine_.Adapter().FindMode(Bda8(bda::kVideoMode));
  uint32_t base = static_cast<uint32_t>(mode ? mode->segment : 0xB800) << 4;
  uint32_t pageStart = static_cast<uint32_t>(page) * Bda16(bda::kPageSize);
  return base + ((pageStart + static_cast<uint32_t>(row * Columns() + col) * 2) & 0x7FFF);
}

int VideoBios::Columns() const {
  // The data area is the program's to overwrite: never 0 columns, never
  // more than a text screen's 256.
  return std::clamp<int>(Bda16(bda::kColumns), 1, kMaxColumns);
}

VideoBios::Cell VideoBios::CursorPosition(uint8_t page) const {
  // The page is masked to the eight slots, so a read for page 9 returns page 1's cursor, while
  // SetCursorPosition ignores such a page.
  uint16_t v = Bda16(static_cast<uint16_t>(bda::kCursorPositions + 2 * (page & 7)));
  return {v >> 8, v & 0xFF};
}

void VideoBios::SetCursorPosition(uint8_t page, uint8_t row, uint8_t col) {
  if (page >= kPages) return;
  SetBda16(static_cast<uint16_t>(bda::kCursorPositions + 2 * page),
           static_cast<uint16_t>((row << 8) | col));
  // The position of a hidden page is just remembered; SetActivePage passes it to the hardware when
  // that page is shown.
  if (page != Bda8(bda::kActivePage) || !TextMode()) return;
  // The CRTC counts character cells, so the byte offset of the page is halved. Page 1 at 1000h,
  // row 2, column 5 with 80 columns gives 2048 + 165 = 08A5h.
  uint32_t location = Bda16(bda::kPageStart) / 2 + row * Columns() + col;
  OutIndexed(CrtcPort(), Crtc::kCursorLocationHigh, static_cast<uint8_t>(location >> 8));
  OutIndexed(CrtcPort(), Crtc::kCursorLocationLow, static_cast<uint8_t>(location));
}

void VideoBios::SetCursorShape(uint8_t start, uint8_t end) {
  // Stored before any scaling, so that a program reading the shape and setting it again does not
  // scale it twice.
  SetBda16(bda::kCursorShape, static_cast<uint16_t>((start << 8) | end));
  if (!TextMode()) return;
  const uint16_t port = CrtcPort();
  uint8_t first = start & 0x1F;
  uint8_t last = end & 0x1F;
  // Of bits 6-5 of the start line, the pattern 01 hides the cursor.
  const bool hidden = (start & 0x60) == 0x20;
  const int height = Bda16(bda::kCharHeight);
  const bool emulate = !(Bda8(bda::kVideoControl) & 0x01);
  // Scaling applies when both lines fit an 8-line cell and the real cell is taller. A program that
  // names lines of 8 and above is taken to know the real height, and bit 0 of the video control
  // byte turns scaling off altogether.
  if (!hidden && emulate && height > 8 && first < 8 && last < 8) {
    first = EmulatedCursorLine(first, height);
    last = EmulatedCursorLine(last, height);
  }
  // The upper bits of both registers serve other purposes than the line numbers, so they are read
  // and kept.
  uint8_t cs = InIndexed(port, Crtc::kCursorStart);
  uint8_t ce = InIndexed(port, Crtc::kCursorEnd);
  OutIndexed(port, Crtc::kCursorStart,
             static_cast<uint8_t>((cs & 0xC0) | (hidden ? 0x20 : 0) | first));
  OutIndexed(port, Crtc::kCursorEnd, static_cast<uint8_t>((ce & 0xE0) | last));
}

void VideoBios::SetActivePage(uint8_t page) {
  const VideoModeInfo* mode = machine_.Adapter().FindMode(Bda8(bda::kVideoMode));
  if (!mode || page >= mode->pages) return;
  SetBda8(bda::kActivePage, page);
  uint32_t start = static_cast<uint32_t>(page) * Bda16(bda::kPageSize);
  SetBda16(bda::kPageStart, static_cast<uint16_t>(start));
  // Text modes count the start address in cells of two bytes, graphics modes in bytes. The data
  // area keeps bytes in either case.
  uint32_t counter = mode->text ? start / 2 : start;
  OutIndexed(CrtcPort(), Crtc::kStartAddressHigh, static_cast<uint8_t>(counter >> 8));
  OutIndexed(CrtcPort(), Crtc::kStartAddressLow, static_cast<uint8_t>(counter));
  // Has to follow the updates of active page and page start, because SetCursorPosition compares
  // against the one and adds the other.
  Cell c = CursorPosition(page);
  SetCursorPosition(page, static_cast<uint8_t>(c.row), static_cast<uint8_t>(c.col));
}

// Works on the active page and clips the window to the screen size in the data area. A count of 0,
// or one beyond the window's height, blanks the whole window.
void VideoBios::Scroll(int lines, bool up, uint8_t attribute, int top, int left, int bottom,
                       int right) {
  const int columns = Columns();
  const int rows = Bda8(bda::kRowsMinusOne) + 1;
  if (right >= columns) right = columns - 1;
  if (bottom >= rows) bottom = rows - 1;
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;
  const uint8_t page = Bda8(bda::kActivePage);
  if (!TextMode()) {
    GraphicsText layout;
    if (GraphicsTextLayout(page, layout)) {
      GraphicsScroll(layout, lines, up, attribute, top, left, bottom, right);
    }
    return;
  }
  const size_t width = static_cast<size_t>(right - left + 1) * 2;
  Memory& mem = machine_.Mem();
  std::vector<uint8_t> row(width);
  // The direction of the copy follows the scroll, so no row is overwritten before it has been
  // moved. Up by 3 in rows 0-24 copies row 3 to 0 through row 24 to 21, then the last three rows
  // are blanked.
  for (int i = 0; i < height - lines; ++i) {
    int to = up ? top + i : bottom - i;
    int from = up ? to + lines : to - lines;
    mem.ReadBlock(CellAddress(page, from, left), row.data(), width);
    mem.WriteBlock(CellAddress(page, to, left), row.data(), width);
  }
  for (size_t k = 0; k < width; k += 2) {
    row[k] = kBlank;
    row[k + 1] = attribute;
  }
  for (int i = 0; i < lines; ++i) {
    int r = up ? bottom - i : top + i;
    mem.WriteBlock(CellAddress(page, r, left), row.data(), width);
  }
}

// The cursor stays where it is, unlike in Teletype, and control codes are drawn as characters.
void VideoBios::WriteCharacters(uint8_t page, uint8_t ch, uint8_t attribute, uint16_t count,
                                bool withAttribute) {
  if (page >= kPages) return;
  Cell c = CursorPosition(page);
  const int columns = Columns();
  const int cells = columns * (Bda8(bda::kRowsMinusOne) + 1);
  // Counting cells from the top of the page makes wrapping a division: from row 1, column 78 with
  // 80 columns, indexes 158 to 161 are the last two cells of row 1 and the first two of row 2.
  int index = c.row * columns + c.col;
  if (!TextMode()) {
    // In graphics both calls draw in the colour of BL; bit 7 XORs.
    GraphicsText layout;
    if (!GraphicsTextLayout(page, layout)) return;
    for (uint16_t i = 0; i < count && index < cells; ++i, ++index) {
      DrawGlyph(layout, index / columns, index % columns, ch, attribute);
    }
    return;
  }
  Memory& mem = machine_.Mem();
  // The characters run on across rows; the BIOS stops at the page's end.
  for (uint16_t i = 0; i < count && index < cells; ++i, ++index) {
    uint32_t a = CellAddress(page, index / columns, index % columns);
    mem.Write8(a, ch);
    // Without an attribute (AH=0Ah) the colours already on the screen stay.
    if (withAttribute) mem.Write8(a + 1, attribute);
  }
}

void VideoBios::Teletype(uint8_t ch, uint8_t graphicsColour) {
  const bool text = TextMode();
  GraphicsText layout{};
  // Modes without a usable layout ignore the call altogether, BEL included.
  if (!text && !GraphicsTextLayout(Bda8(bda::kActivePage), layout)) return;
  const uint8_t page = Bda8(bda::kActivePage);
  const int columns = Columns();
  const int rows = Bda8(bda::kRowsMinusOne) + 1;
  Cell c = CursorPosition(page);
  switch (ch) {
    case kBell:
      Beep();
      return;
    case kBackspace:
      // Backspace moves without erasing and stops at column 0; it does not climb to the previous
      // row.
      if (c.col > 0) --c.col;
      break;
    case kCarriageReturn:
      c.col = 0;
      break;
    case kLineFeed:
      ++c.row;
      break;
    default:
      if (text) {
        machine_.Mem().Write8(CellAddress(page, c.row, c.col), ch);
      } else {
        DrawGlyph(layout, c.row, c.col, ch, graphicsColour);
      }
      // The wrap happens at once, so writing the bottom right cell scrolls the screen immediately
      // rather than at the next character.
      if (++c.col >= columns) {
        c.col = 0;
        ++c.row;
      }
      break;
  }
  if (c.row >= rows) {
    // The new line takes the attribute of the cell the cursor is on (in
    // graphics: background colour 0).
    uint8_t attribute = text ? machine_.Mem().Read8(CellAddress(page, rows - 1, c.col) + 1) : 0;
    Scroll(1, true, attribute, 0, 0, rows - 1, columns - 1);
    // Also brings back a cursor that a program had placed below the last row.
    c.row = rows - 1;
  }
  SetCursorPosition(page, static_cast<uint8_t>(c.row), static_cast<uint8_t>(c.col));
}

void VideoBios::Beep() {
  Ports& io = machine_.Io();
  io.Out8(kTimerControl, kTimer2SquareWave);
  // The divisor 1331 is 0533h, sent as 33h and then 05h.
  io.Out8(kTimer2, static_cast<uint8_t>(kBellDivisor));
  io.Out8(kTimer2, static_cast<uint8_t>(kBellDivisor >> 8));
  const uint8_t control = io.In8(kSystemControl);
  io.Out8(kSystemControl, control | kSpeakerOn);
  // The BIOS waits while the tone sounds.
  Clock& clock = machine_.Time();
  // A virtual clock is moved forward instead of sleeping, so the guest sees 500 ms pass without
  // the host waiting.
  if (clock.GetKind() == Clock::Kind::kVirtual) {
    clock.Advance(kBellMs);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(kBellMs));
  }
  io.Out8(kSystemControl, control & ~kSpeakerOn);
}

// Graphics modes use the default colour 07h here, and a BEL in the text holds up the rest until
// its tone ends.
void VideoBios::TeletypeText(std::string_view cp437) {
  for (char ch : cp437) Teletype(static_cast<uint8_t>(ch));
}

}  // namespace machine
