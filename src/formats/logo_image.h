// The start-up logo as the program carries it: a TIFF file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace formats {

extern const uint8_t kLogoTiff[];
extern const size_t kLogoTiffSize;

}  // namespace formats
