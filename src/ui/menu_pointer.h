// The graphics mouse pointer of interactive menus: an arrow polygon drawn
// over the screen at the mouse position, the screen under it kept aside.
#pragma once

#include <cstdint>

namespace ui {

// The menus' own mouse switch, apart from the mouse driver's: /NOMOUSE
// turns it off.
extern bool DialogMouseEnabled;

// False when no pointer can be shown (mouse switched off, no driver).
// points: pairs of x, y in a 40 x 71 design; vector: an interrupt to hook
// for moves, 0 for none.
bool MenuPointerOn(const int16_t* points, int pointCount, int sizePercent, uint8_t vector);
void MenuPointerOff();
// Follows the mouse motion since the last call; the button state
// (bit 0 left, bit 1 right) and the pointer position.
uint16_t MenuPointerPoll(int& x, int& y);
bool MenuPointerShown();
// Take the pointer off the screen while something is drawn below it, and
// put it back.
void MenuPointerHide();
void MenuPointerShow();

// Where the pointer was last (it keeps its place between menus).
void MenuPointerPosition(int& x, int& y);

// The eight-point arrow of the menus.
extern const int16_t kArrowPointer[16];

// The unit's start-up: the pointer is off.
void MenuPointerStartup();

}  // namespace ui
