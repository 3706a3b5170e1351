// Bitmaps store their pixels blue, green, red; the store holds red, green,
// blue.
#pragma once

#include <cstdint>

namespace formats {

// Copies count 3-byte pixels with their first and third bytes swapped.
// `to` may be `from` itself; separate buffers are faster.
void SwapRedBlue(const uint8_t* from, uint8_t* to, uint32_t count);

}  // namespace formats
