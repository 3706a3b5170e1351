// The keyboard layer: two replaceable hooks through which all key input
// goes, their BIOS versions, and direct work on the BIOS keyboard buffer
// (words at 0040:001E-003D, head at 0040:001A, tail at 0040:001C).
#pragma once

#include <cstdint>

namespace store {

using ReadKeyProc = uint8_t (*)();
using KeyPressedProc = bool (*)();

extern ReadKeyProc ReadKeyHook;
extern KeyPressedProc KeyPressedHook;
// True while the macro recorder writes the keys down: tools that read the
// shift state directly warn that it is not recorded.
extern bool KeysRecorded;
// True while a macro plays its keys.
extern bool KeysPlayed;
// What a drawing that a key may stop polls: a waiting key, but while a
// macro plays only a real one, so that the macro's keys reach the commands
// they were recorded for instead of stopping a redraw.
bool DrawingStopKeyPressed();

// What every wait for a key or a button does between its polls: the DOS
// idle call (int 28h), which tells the machine that the program waits (a
// window sleeps until the next event, a key script types its next key).
// Loops that work between their key checks never call it.
void WaitIdle();

// Int 16h function 01h (11h with an enhanced keyboard): a key is waiting.
bool BiosKeyPressed();
// A pending scan code first; otherwise idles (int 28h) until a key is
// waiting and reads it (int 16h, 00h; 10h when the BIOS data area reports
// an enhanced keyboard). An extended key returns 0 and keeps its scan code
// for the next call.
uint8_t BiosReadKey();

// Removes the newest keys until at most one is waiting.
void TrimKeyBuffer();
// The key at the head of the buffer (scan code << 8 | character), 0 when empty.
uint16_t PeekKeyCode();
// Puts a key at the tail; a full buffer drops it.
void StuffKey(uint16_t code);
// Discards every waiting key (and a pending scan code).
void FlushKeys();

// Reads through ReadKeyHook until the character is not 0, so an extended
// key yields its scan code.
uint8_t ReadKeyNonZero();
// "Weiter mit beliebiger Taste..." and a key.
void PressKeyText();

// Unit start-up: hooks to the BIOS versions, no pending scan code.
void KeyboardStartup();

}  // namespace store
