// Mouse-to-keyboard emulation: a hook on the BIOS keyboard interrupt 16h
// that turns mouse motion into cursor keys (48 horizontal, 32 vertical
// units per key) and the buttons into Enter and Esc; with both buttons held,
// motion gives Pos1/Ende and Bild-auf/Bild-ab.
#pragma once

namespace store {

// Set by /NOMOUSE: the mouse is never started.
extern bool NoMouse;

// Resets the mouse driver; when it answers, hooks int 16h and chains an
// exit routine that calls MouseStop. True when the emulation is active.
bool MouseStart();
void MouseSuspend();
void MouseResume();
void MouseStop();
bool MouseActive();
// Unit start-up: the emulation is off.
void MouseKeysStartup();

constexpr int kMouseUnitsPerColumnKey = 48;
constexpr int kMouseUnitsPerRowKey = 32;

}  // namespace store
