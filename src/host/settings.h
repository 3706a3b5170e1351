// The host settings: environment variables that set up the machine as a
// PC's hardware and DOS set-up would be (the program itself reads only TEMP,
// TMP and COMSPEC from its DOS environment).
//   QUOLL_DISPLAY    window | terminal | none      default: window if one opens, else
//                    terminal when standard input and output are one and no
//                    key script is given, else none
//   QUOLL_KEYS       a key script (key_script.h)   or QUOLL_KEYS_FILE, a file holding one
//   QUOLL_ADAPTER    0-16 or a short name (vga, et4000, vesa, ...)   default vesa
//   QUOLL_HEAP       bytes the program's heap offers, K/M/G suffixes
//   QUOLL_MOUSE      1 | 0                         default 1 with the window, 0 without
//   QUOLL_DRIVES     more DOS drives: "D=/data;E=/mnt/x"
//   QUOLL_HOME       the program directory, shown as drive Q:
//                    default $XDG_CONFIG_HOME/quoll or ~/.config/quoll (created)
//   QUOLL_LPT1..3, QUOLL_COM1..2   a host file, or "|command" to pipe into
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/key_script.h"
#include "machine/machine_config.h"

namespace host {

enum class DisplayChoice { kAuto, kWindow, kTerminal, kNone };
// How the window scales the screen where no whole factor fits: nearest
// neighbour throughout (sharp) or filtered (smooth). Whole factors are
// always nearest neighbour.
enum class ScaleChoice { kSharp, kSmooth };

struct HostSettings {
  DisplayChoice display = DisplayChoice::kAuto;
  bool hasScript = false;
  KeyScript script;
  std::optional<bool> mouse;  // unset: decided by the display (on only with the window)
  ScaleChoice scale = ScaleChoice::kSharp;
  // Adapter, heap, drives, program directory and device sinks filled in.
  machine::MachineConfig config;
};

using EnvLookup = std::function<const char*(const char*)>;

// Reads and checks every setting; false with a message when one is bad
// (the launcher then ends with exit code 2 before the program runs).
bool ReadSettings(const EnvLookup& env, HostSettings& settings, std::string& error);

// What the display setting comes to: the default is the window when a
// display can be opened, else the terminal when standard input and output
// are one and no key script drives the run, else none.
DisplayChoice ResolveDisplay(DisplayChoice wanted, bool displayAvailable, bool stdioIsTerminal,
                             bool hasScript);

// "64K", "512M", "2G", "100000": bytes; none for anything else or 0.
std::optional<uint64_t> ParseByteCount(std::string_view text);

}  // namespace host
