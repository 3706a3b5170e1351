// The picture encoders behind EncodePicture, one per protocol, and the
// small output helpers they share.
#pragma once

#include <cstdint>
#include <string>

#include "host/terminal_picture.h"

namespace host {

// Two picture rows per cell: "▀" in the upper colour on the lower one.
std::string EncodeHalfBlocks(const machine::Frame& frame, const CellGeometry& geometry);

// A DEC sixel picture of the whole terminal.
std::string EncodeSixel(const machine::Frame& frame, const CellGeometry& geometry);

// The kitty graphics protocol: the whole terminal as one deflated RGB
// image.
std::string EncodeKitty(const machine::Frame& frame, const CellGeometry& geometry);

// A terminal's size in pixels, guessed from its cells when it did not say.
struct PictureArea {
  int width = 0, height = 0;
};
constexpr int kGuessedCellWidth = 10, kGuessedCellHeight = 20;
constexpr int kMaxAreaSide = 8192;  // px; keeps a wild size reply from exhausting memory
PictureArea PixelArea(const CellGeometry& geometry);
constexpr int kMaxCellsSide = 4096;  // columns or rows, for the same reason

inline void AppendDecimal(std::string& out, unsigned value) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out.push_back(digits[--n]);
}

// CSI row;column H, both counted from 1.
inline void AppendCursorTo(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendDecimal(out, static_cast<unsigned>(row));
  out.push_back(';');
  AppendDecimal(out, static_cast<unsigned>(column));
  out.push_back('H');
}

}  // namespace host
