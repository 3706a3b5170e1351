// Reading PCX files in two passes: ReadPcxHeader describes the image in
// ImageDesc (depth, grey or palette, resolution, Palette) and shows the
// version line; ReadPcxImage decodes the run-length lines, combines the
// planes of each row and writes the rows into the exchange channel.
#pragma once

#include "store/pstring.h"

namespace formats {

bool ReadPcxHeader(const store::PString& fileName);
bool ReadPcxImage(const store::PString& fileName, int channel);

}  // namespace formats
