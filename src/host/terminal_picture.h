// Pictures of the machine's graphics screens for a terminal: the frame as
// kitty graphics, sixel or Unicode half-blocks with 24-bit colour, scaled to
// the terminal with the monitor's aspect and centred.
//
// What the terminal front end should do:
// - At start, send the primary device attributes query "\x1b[c" and pass its
//   reply ("\x1b[?63;1;2;4;6;...c", "" after a short timeout) with TERM and
//   TERM_PROGRAM to ChoosePictureProtocol.
// - Learn the cell size in pixels: TIOCGWINSZ's ws_xpixel/ws_ypixel divided
//   by the columns and rows when they are not 0, else ask with "\x1b[16t"
//   (reply "\x1b[6;H;Wt", the cell) or "\x1b[14t" (reply "\x1b[4;H;Wt", the
//   text area) and pass the reply to ParseCellSizeReply. Ask again on
//   SIGWINCH. Unknown (0) is allowed: half-blocks assume cells twice as high
//   as wide, sixel and kitty assume 10x20 pixels.
// - Write EncodePicture's bytes after the frame changed (they start with
//   their own cursor positioning and cover the whole screen, the border in
//   black), and PictureClearSequence's bytes when the screen goes back to
//   text; after a sixel picture, clear the screen (CSI 2 J) before the text.
//   Hide the cursor (CSI ? 25 l) while a picture shows.
// - Sixel pictures keep off the last row (erased in black): one that reaches
//   it scrolls the screen when it ends. They use up to 256 colour registers.
//   Sixel display mode (CSI ? 80 h) is not needed. xterm -ti vt340 keeps
//   to its VT340 screen of 480 pixel rows: a taller picture (a window of
//   more than 24 rows of 20 pixels) scrolls, or is cut in display mode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/frame.h"

namespace host {

enum class PictureProtocol { kKitty, kSixel, kHalfBlocks };

struct CellGeometry {
  int columns = 80, rows = 24;
  int cellWidth = 0, cellHeight = 0;  // px; 0 = unknown
};

// From TERM, TERM_PROGRAM and the reply to the primary device attributes
// query (CSI c), "" if none.
PictureProtocol ChoosePictureProtocol(std::string_view term, std::string_view termProgram,
                                      std::string_view deviceAttributesReply);

// The whole frame as bytes to write at the cursor's home position, scaled to
// fit the terminal's cells with the picture's aspect kept (displayAspect),
// centred.
std::string EncodePicture(const machine::Frame& frame, PictureProtocol protocol,
                          const CellGeometry& geometry);

// Half-block pictures that send only the cells that changed since the one
// before: the first picture, one after Forget and one for another geometry
// are sent whole, as EncodePicture sends them. Nothing at all when nothing
// changed.
class HalfBlockPainter {
 public:
  std::string Paint(const machine::Frame& frame, const CellGeometry& geometry);
  // The screen was cleared or drawn over: the next picture goes whole.
  void Forget() { cells_.clear(); }

 private:
  int columns_ = 0, rows_ = 0;
  std::vector<uint64_t> cells_;  // upper colour << 32 | lower colour, row by row
};

// Takes the cell size from a reply to CSI 16 t ("\x1b[6;H;Wt") or, with the
// columns and rows already in geometry, CSI 14 t ("\x1b[4;H;Wt"). False, and
// geometry unchanged, for anything else.
bool ParseCellSizeReply(std::string_view reply, CellGeometry& geometry);

// What removes the picture when the screen shows text again ("" where the
// text written over it is enough).
std::string PictureClearSequence(PictureProtocol protocol);

}  // namespace host
