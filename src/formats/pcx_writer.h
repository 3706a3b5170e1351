// Writing the current image (rows from a channel starting at ImageStart) as
// a run-length coded PCX file: one plane for 1, 2 and 8 bits, four 1-bit
// planes for 16 colours, three 8-bit planes for RGB, and the 256-colour
// palette behind the data of 8-bit images.
#pragma once

#include "store/pstring.h"

namespace formats {

// False with LastErrorText set; a failed save leaves no part of the new file
// and no damage to an old file of that name behind.
bool WritePcx(const store::PString& fileName, int channel);

}  // namespace formats
