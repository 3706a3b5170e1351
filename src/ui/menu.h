// Menus and choice dialogs: items with a hot letter between "<" and ">",
// vertical pull-downs and horizontal bars, the key and mouse loop that runs
// them, and the yes/no question built from them.
#pragma once

#include <cstdint>
#include <string_view>

#include "store/pstring.h"

namespace ui {

using store::PString;

// RunMenu flags.
inline constexpr int kMenuSelectPrevious = 0x01;
inline constexpr int kMenuSelectNext = 0x02;
inline constexpr int kMenuSelectUnderMouse = 0x10;
inline constexpr int kMenuDrawAll = 0x40;
inline constexpr int kMenuInteractive = 0x80;

// Results besides a character or scan code x 256.
inline constexpr int16_t kMenuEnter = 13;
inline constexpr int16_t kMenuEsc = 27;
inline constexpr int16_t kMenuClickOutside = -1;

// The text as drawn ("<" and ">" removed) and the hot letter (0 for none).
PString ItemDisplayText(std::string_view item);
char ItemHotLetter(std::string_view item);

// The box of a menu whose top-left corner is (x, y), moved left and up
// until it fits on the screen; false when it cannot fit.
bool MenuBox(bool vertical, int count, int itemWidth, const PString* items, int& x, int& y, int& x2,
             int& y2);
// Runs a menu whose box has its top-left corner at the pen position.
int16_t RunMenu(int flags, bool vertical, int count, const uint8_t* enabled, const PString* items,
                int itemWidth, int& selection);
// A menu in its own untitled window at the pen position.
int16_t PopupMenu(int flags, bool vertical, int count, const uint8_t* enabled, const PString* items,
                  int itemWidth, int& selection, int channel);
// True when ended with Enter.
bool ChoiceDialog(std::string_view title, std::string_view prompt, bool vertical, int count,
                  const uint8_t* enabled, const PString* items, int itemWidth, int& selection,
                  int channel);
bool AskYesNo(std::string_view question, bool& answer, int channel);
// The graphics-mode question hook: asked until answered, false preset.
bool AskUntilAnswered(std::string_view question);

// Where the screen position (x, y) falls among the items of the menu whose
// box starts at (left, top): the item's index, or -1.
int MenuItemAt(bool vertical, int count, const PString* items, int itemWidth, int left, int top,
               int x, int y);

}  // namespace ui
