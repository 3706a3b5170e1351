// Reading the first image of a GIF file (87a or 89a, interlaced or not) in
// two passes: ReadGifHeader checks the file structure up to the image data
// and fills ImageDesc and Palette; ReadGifImage decodes the LZW data into
// packed rows through the exchange channel.
#pragma once

#include "store/pstring.h"

namespace formats {

bool ReadGifHeader(const store::PString& fileName);
bool ReadGifImage(const store::PString& fileName, int channel);

}  // namespace formats
