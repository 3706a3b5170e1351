// The picture encoders behind EncodePicture, one per protocol, and the
// small output helpers they share.
#pragma once

#include <cstdint>
#include <string>

#include "host/terminal_picture.h"

namespace host {

// Two picture rows per cell: "▀" in the upper colour on the lower one.
std::string EncodeHalfBlocks(const machine::Frame& frame, const CellGeometry& geometry);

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
