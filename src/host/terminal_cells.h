// The machine's text screen drawn as terminal cells: each character as the
// UTF-8 of its code page 437 glyph (a glyph the program redefined in the
// font plane as the block element that looks most like it), each attribute
// as the terminal's colours, blinking as SGR 5 or, with blinking switched
// off, the bright background; the cursor where the CRTC has it, as a block
// or an underline. A redraw writes only the cells that changed.
#pragma once

#include <string>
#include <string_view>

#include "machine/vga.h"

namespace host {

// Where the screen's top left cell lies on the terminal (0-based). A
// terminal larger than the screen shows it centred; a smaller one shows its
// middle part, clipped evenly on both sides, so that centred dialogs stay
// whole.
struct CellPlacement {
  int left = 0, top = 0;
  int terminalColumns = 80, terminalRows = 25;
  bool operator==(const CellPlacement&) const = default;
};
CellPlacement PlaceTextScreen(int columns, int rows, int terminalColumns, int terminalRows);

// The 16 colours of the terminal's palette (the attribute colour nearest to
// the machine's DAC colour), or the DAC colour itself as 24-bit SGR.
enum class ColourDepth { kSixteen, kTrueColour };

// The bytes that bring the terminal from showing `before` (drawn with the
// same placement and depth; null: unknown, everything is drawn) to showing
// `now`, the cursor included.
std::string DrawTextScreen(const machine::TextScreen* before, const machine::TextScreen& now,
                           const CellPlacement& where, ColourDepth depth);

// The UTF-8 character a cell shows.
std::string_view CellCharacter(const machine::TextScreen& screen,
                               const machine::TextScreen::Cell& cell);

// The UTF-8 of a code page 437 byte as the PC shows it (NUL as a blank).
std::string_view Cp437Glyph(uint8_t character);

}  // namespace host
