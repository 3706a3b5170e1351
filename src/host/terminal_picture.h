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
// - For sixel, turn sixel scrolling off once ("\x1b[?80h" in xterm, DECSDM)
//   or keep the picture off the last row; otherwise a picture that reaches
//   the bottom row scrolls the screen by a line.
// - Write EncodePicture's bytes after the frame changed (they start with
//   their own cursor positioning), and PictureClearSequence's bytes when the
//   screen goes back to text.
#pragma once

#include <string>
#include <string_view>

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

// Takes the cell size from a reply to CSI 16 t ("\x1b[6;H;Wt") or, with the
// columns and rows already in geometry, CSI 14 t ("\x1b[4;H;Wt"). False, and
// geometry unchanged, for anything else.
bool ParseCellSizeReply(std::string_view reply, CellGeometry& geometry);

// What removes the picture when the screen shows text again ("" where the
// text written over it is enough).
std::string PictureClearSequence(PictureProtocol protocol);

}  // namespace host
