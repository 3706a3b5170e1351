// Writing the current image (rows from a channel starting at ImageStart) as
// an uncompressed Windows bitmap of 1, 4, 8 or 24 bits, bottom row first.
#pragma once

#include <cstdint>

#include "store/pstring.h"

namespace formats {

// The pixels per metre a resolution of num/den pixels per inch is written
// as (the nearest integer).
int32_t PixelsPerMetre(int32_t num, int32_t den);

// False with LastErrorText set ("Farbtiefe wird nicht unterstützt" for a
// depth the format has not); a failed save leaves no part of the new file
// and no damage to an old file of that name behind.
bool WriteBmp(const store::PString& fileName, int channel);

}  // namespace formats
