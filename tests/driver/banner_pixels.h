// Checks that the cells of the screen's top six rows that hold one of the
// redefined glyph codes show that glyph's pixels (text mode, 9 x 16 cells).
#pragma once

#include <functional>
#include <sstream>
#include <string>

#include "driver/text_glyphs.h"
#include "machine/frame.h"

namespace testing_support {

// codeAt(col, row), 1-based, gives the character in that cell. Returns the
// number of glyph cells checked; a mismatch is described in *error.
inline int CheckRedefinedGlyphs(const machine::Frame& frame,
                                const std::function<uint8_t(int, int)>& codeAt,
                                std::string* error) {
  auto pixel = [&](int x, int y) { return frame.pixels[static_cast<size_t>(y) * frame.width + x]; };
  // The banner's row 3 holds the Q's left stroke "█" in column 4 and a blank
  // in column 5: the two colours of the box.
  uint32_t foreground = pixel(9 * 3 + 4, 16 * 2 + 8);
  uint32_t background = pixel(9 * 4 + 4, 16 * 2 + 8);
  if (foreground == background) {
    *error = "the banner's colours are missing";
    return 0;
  }
  int checked = 0;
  for (int row = 1; row <= 6; ++row) {
    for (int col = 1; col <= 38; ++col) {
      uint8_t code = codeAt(col, row);
      for (const driver::GlyphEntry& g : driver::kRedefinedGlyphs) {
        if (g.code != code) continue;
        ++checked;
        for (int y = 0; y < 16; ++y) {
          for (int x = 0; x < 8; ++x) {
            bool on = (g.rows[y] >> (7 - x)) & 1;
            if (pixel((col - 1) * 9 + x, (row - 1) * 16 + y) != (on ? foreground : background)) {
              std::ostringstream s;
              s << "glyph " << int(code) << " at " << col << "," << row << " pixel " << x << ","
                << y;
              *error = s.str();
              return checked;
            }
          }
        }
      }
    }
  }
  return checked;
}

}  // namespace testing_support
