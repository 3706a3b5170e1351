// The video BIOS's 8x16 text font in code page 437 order: 16 rows per
// character, the leftmost pixel in bit 7. The BIOS loads it into font
// plane 2 on every text mode set.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

extern const std::array<uint8_t, 256 * 16> kTextFont8x16;

}  // namespace machine
