// The slide-show wait, also the read-key hook under /W.
#pragma once

#include <cstdint>

namespace driver {

// With WaitLeft >= 0, waits until a key is pressed or WaitDeadline is
// reached (then Esc without reading); otherwise reads a key. Esc in list
// mode closes the list. Returns Esc.
uint8_t SlideWait();

}  // namespace driver
