// Keys handed to the program one at a time as it asks for them (menus cut
// the BIOS buffer down to one key, so typing ahead there would lose keys):
// codes as (scan << 8 | character), an extended key given as its zero
// byte, then its scan code. Reading with nothing left is a test failure
// and gives Esc, so nothing hangs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>

namespace ui_testing {

inline std::deque<uint16_t> Pending;
inline bool PendingScan = false;
inline uint8_t Scan = 0;

inline bool QueuePressed() { return PendingScan || !Pending.empty(); }
inline uint8_t QueueRead() {
  if (PendingScan) {
    PendingScan = false;
    return Scan;
  }
  if (Pending.empty()) {
    ADD_FAILURE() << "a key was read with none left";
    return 27;
  }
  const uint16_t code = Pending.front();
  Pending.pop_front();
  if ((code & 0xFF) == 0) {
    PendingScan = true;
    Scan = static_cast<uint8_t>(code >> 8);
    return 0;
  }
  return static_cast<uint8_t>(code & 0xFF);
}
inline void ClearQueue() {
  Pending.clear();
  PendingScan = false;
}

}  // namespace ui_testing
