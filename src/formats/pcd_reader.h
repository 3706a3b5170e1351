// Reading Photo CD files: the Base image (768 x 512) of an image pack, or
// the 192 x 128 thumbnails of an overview pack one under the other, with
// the PhotoYCC data converted to 24-bit RGB by fixed integer tables.
#pragma once

#include <cstdint>

#include "store/pstring.h"

namespace formats {

bool ReadPcdHeader(const store::PString& fileName);
bool ReadPcdImage(const store::PString& fileName, int channel);

// One PhotoYCC pixel as red, green and blue.
void PhotoYccToRgb(uint8_t y, uint8_t c1, uint8_t c2, uint8_t* rgb);

}  // namespace formats
