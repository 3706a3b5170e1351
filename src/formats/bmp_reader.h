// Reading Windows bitmaps (".BMP", ".DIB", ".RLE") in two passes:
// ReadBmpHeader describes the image in ImageDesc (1, 4, 8 or 24 bits,
// grey, inverted grey or palette, resolution, Palette); ReadBmpImage reads
// the rows, uncompressed or 8-bit run-length coded, into the exchange
// channel top row first.
#pragma once

#include "store/pstring.h"

namespace formats {

bool ReadBmpHeader(const store::PString& fileName);
bool ReadBmpImage(const store::PString& fileName, int channel);

}  // namespace formats
