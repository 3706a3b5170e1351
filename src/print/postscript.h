// The PostScript driver: a small Encapsulated PostScript document with one
// procedure that draws the image from hexadecimal samples; the printer does
// the scaling, rotation and halftoning.
#pragma once

#include <cstdint>
#include <string>

#include "store/pstring.h"

namespace print {

// A real with 4 decimals, trailing zeros and point removed, then a blank.
std::string PsNumber(double value);
std::string PsInt(int64_t value);

struct PsJob {
  store::PString title;   // the image file name
  store::PString output;  // print file or port
  uint8_t flags = 7;      // bit 0 start, bit 2 end of job
  uint16_t copies = 1;
  bool colour = false;  // "PostScript (Color)"
  double widthMm = 0, heightMm = 0, xMm = 0, yMm = 0;
  double rotation = 0;
  std::string_view paper;  // name from the paper table
};

// Prints the current image; false with LastErrorText (or an abort).
bool PrintPostScript(const PsJob& job);

}  // namespace print
