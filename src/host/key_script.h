// Key scripts: what a front end types into the machine instead of a user.
//   text          printable characters type themselves (UTF-8 in, code page
//                 437 to the program, with German keyboard scan codes)
//   {Esc} {F1} {Alt-X} {Ctrl-Left} ...   named keys (see key_codes.h)
//   {{            a brace
//   {wait MS}     MS milliseconds of machine time pass before the next key
//   {snap F.png}  writes the screen as a PNG picture
//   {text F.txt}  writes the text screen as UTF-8 lines
//   {mouse DX DY} moves the mouse by DX, DY mickeys
//   {press left|right} {release left|right}   mouse buttons
//   {shift down} {shift up}                    the left Shift key
// Line breaks and other control characters are ignored, so a script file
// can be split into lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_codes.h"

namespace host {

struct ScriptStep {
  enum class Kind { kKey, kWait, kSnap, kText, kMouse, kPress, kRelease, kShift };
  Kind kind = Kind::kKey;
  BiosKey key = 0;       // kKey
  int64_t a = 0, b = 0;  // kWait: ms; kMouse: dx, dy; kPress/kRelease: button; kShift: 1 down, 0 up
  std::string file;      // kSnap, kText

  bool operator==(const ScriptStep&) const = default;
};

struct KeyScript {
  std::vector<ScriptStep> steps;
};

// Parses a script; on an error (an unknown {name}, a bad argument, an open
// brace, a character code page 437 lacks) returns false with a message
// naming the place.
bool ParseKeyScript(std::string_view utf8, KeyScript& script, std::string& error);

}  // namespace host
