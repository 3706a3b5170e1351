// Reading uncompressed Targa files: 8 bits a pixel with a colour map (or
// grey), 16 bits (converted to 24-bit RGB), 24 bits and 32 bits (the alpha
// byte dropped), stored bottom row first or top row first. ReadTargaHeader
// fills ImageDesc and Palette; ReadTargaImage writes the rows top first
// through the exchange channel.
#pragma once

#include "store/pstring.h"

namespace formats {

bool ReadTargaHeader(const store::PString& fileName);
bool ReadTargaImage(const store::PString& fileName, int channel);

}  // namespace formats
