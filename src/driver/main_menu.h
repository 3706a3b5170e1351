// The main menu: a bar with five pull-downs over the image. Every item
// stands for a key of the view loop, which the menu hands back.
#pragma once

#include <cstdint>

namespace driver {

// Called with the key that opened it; true with the key to dispatch
// (extended: a scan code), false when left with Esc.
bool MainMenu(uint8_t& key, bool& extended);

// The selections the menus reopen on (kept for the whole run).
struct MenuSelections {
  int bar = 0;
  int pullDown[5] = {};
};
extern MenuSelections LastMenuSelections;

}  // namespace driver
