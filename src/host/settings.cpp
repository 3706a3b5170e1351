/*
 * Fills the host settings from environment variables, read through a lookup function that the
 * caller supplies. Each variable is checked in turn, and the first bad one ends the reading with a
 * message that names it; settings stored before that remain, so the result counts only on success.
 * Most checks have no effect outside the settings, but the program directory is created on the
 * way. The choice of a display is left to a separate function, since it also needs to know what
 * the host offers.
 */
#include "host/settings.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "machine/adapter_names.h"

namespace host {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p.
bool MakeDirectories(const std::string& path, std::string& error) {
  // Tries each prefix that ends before a slash, then the whole path: "/a/b" gives "/a" at i = 2
  // and "/a/b" at i = 4. Starting at 1 skips the root slash.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (IsDirectory(part)) continue;
    // EEXIST is let through, since another process may have made the directory after the test
    // above.
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      error = "cannot create " + part + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// Makes an unset variable and an empty one look the same to the callers.
std::string Value(const EnvLookup& env, const char* name) {
  const char* v = env(name);
  return v ? std::string(v) : std::string();
}

bool ReadDrives(const std::string& text, machine::MachineConfig& config, std::string& error) {
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ';')) {
    // Empty items are skipped, so a semicolon at the end or a doubled one does no harm.
    if (item.empty()) continue;
    // Three characters are the least that hold a letter, the equals sign and a directory name.
    if (item.size() < 3 || item[1] != '=' || !std::isalpha(static_cast<unsigned char>(item[0]))) {
      error = "QUOLL_DRIVES: \"" + item + "\" is not LETTER=/host/directory";
      return false;
    }
    // Letters are stored in upper case, so "d=/x;D=/y" is caught below as the same drive given
    // twice.
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
    std::string dir = item.substr(2);
    if (letter == config.programDrive) {
      error = std::string("QUOLL_DRIVES: drive ") + letter +
              ": shows the program directory (QUOLL_HOME)";
      return false;
    }
    if (config.drives.count(letter)) {
      error = std::string("QUOLL_DRIVES: drive ") + letter + ": is given twice";
      return false;
    }
    if (!IsDirectory(dir)) {
      error = "QUOLL_DRIVES: " + dir + " is no directory";
      return false;
    }
    config.drives[letter] = dir;
  }
  return true;
}

}  // namespace

// Reads a positive whole number with an optional K, M or G in either case: "16M" gives 16 *
// 1048576 = 16777216. Anything else, zero included, gives no value.
std::optional<uint64_t> ParseByteCount(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t scale = 1;
  switch (std::toupper(static_cast<unsigned char>(text.back()))) {
    case 'K':
      scale = 1ull << 10;
      break;
    case 'M':
      scale = 1ull << 20;
      break;
    case 'G':
      scale = 1ull << 30;
      break;
    default:
      break;
  }
  // A lone "K" leaves nothing here and is refused below as empty.
  if (scale != 1) text.remove_suffix(1);
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() || n == 0)
    return std::nullopt;
  // Dividing the limit instead of multiplying n keeps the test free of overflow. With G the
  // largest number is 4096.
  if (n > (1ull << 42) / scale) return std::nullopt;  // more than 4 TB is a typing error
  return n * scale;
}

DisplayChoice ResolveDisplay(DisplayChoice wanted, bool displayAvailable, bool stdioIsTerminal,
                             bool hasScript) {
  // An explicit wish is returned even if that display is not available; opening it then reports
  // the error.
  if (wanted != DisplayChoice::kAuto) return wanted;
  if (displayAvailable) return DisplayChoice::kWindow;
  // A script keeps the automatic choice away from the terminal, so a scripted run without a window
  // is headless.
  if (stdioIsTerminal && !hasScript) return DisplayChoice::kTerminal;
  return DisplayChoice::kNone;
}

bool ReadSettings(const EnvLookup& env, HostSettings& s, std::string& error) {
  std::string display = Value(env, "QUOLL_DISPLAY");
  if (display.empty()) {
    s.display = DisplayChoice::kAuto;
  } else if (display == "window") {
    s.display = DisplayChoice::kWindow;
  } else if (display == "none") {
    s.display = DisplayChoice::kNone;
  } else if (display == "terminal") {
    s.display = DisplayChoice::kTerminal;
  } else {
    error = "QUOLL_DISPLAY: \"" + display + "\" is not window, terminal or none";
    return false;
  }

  std::string keys = Value(env, "QUOLL_KEYS");
  std::string keysFile = Value(env, "QUOLL_KEYS_FILE");
  if (!keys.empty() && !keysFile.empty()) {
    error = "QUOLL_KEYS and QUOLL_KEYS_FILE are both set; give one script";
    return false;
  }
  if (!keysFile.empty()) {
    std::ifstream in(keysFile, std::ios::binary);
    if (!in) {
      error = "QUOLL_KEYS_FILE: cannot read " + keysFile;
      return false;
    }
    std::stringstream content;
    // The file's text takes the place of the variable's, so both sources go through the same
    // parser below.
    content << in.rdbuf();
    keys = content.str();
  }
  // A script file that was named counts as a script even when it is empty.
  s.hasScript = !keys.empty() || !keysFile.empty();
  if (s.hasScript && !ParseKeyScript(keys, s.script, error)) {
    // The parser's message gives only the position, so the source is put in front of it.
    error = (keysFile.empty() ? "QUOLL_KEYS: " : "QUOLL_KEYS_FILE " + keysFile + ": ") + error;
    return false;
  }

  std::string adapter = Value(env, "QUOLL_ADAPTER");
  if (adapter.empty()) {
    s.config.adapter = machine::kAdapterVesa;
  } else if (auto n = machine::AdapterByName(adapter)) {
    s.config.adapter = *n;
  } else {
    error = "QUOLL_ADAPTER: \"" + adapter +
            "\" is no adapter (0-16 or vga, et3000, et4000, video7, ati, "
            "trident8800, trident8900, paradise, oak, vesa, speedstar24, speedstar24x, "
            "et4000hicolor, genoa, "
            "megaeva, atixl, w32)";
    return false;
  }

  std::string heap = Value(env, "QUOLL_HEAP");
  if (!heap.empty()) {
    auto bytes = ParseByteCount(heap);
    if (!bytes) {
      error = "QUOLL_HEAP: \"" + heap + "\" is not a number of bytes (with K, M or G)";
      return false;
    }
    s.config.heapBytes = *bytes;
  }

  std::string mouse = Value(env, "QUOLL_MOUSE");
  // Without a value s.mouse is not assigned, which lets the launcher decide by the kind of
  // display.
  if (mouse == "1") {
    s.mouse = true;
  } else if (mouse == "0") {
    s.mouse = false;
  } else if (!mouse.empty()) {
    error = "QUOLL_MOUSE: \"" + mouse + "\" is not 1 or 0";
    return false;
  }

  std::string scale = Value(env, "QUOLL_SCALE");
  if (scale == "smooth") {
    s.scale = ScaleChoice::kSmooth;
  } else if (scale == "sharp" || scale.empty()) {
    s.scale = ScaleChoice::kSharp;
  } else {
    error = "QUOLL_SCALE: \"" + scale + "\" is not sharp or smooth";
    return false;
  }

  if (!ReadDrives(Value(env, "QUOLL_DRIVES"), s.config, error)) return false;

  std::string home = Value(env, "QUOLL_HOME");
  // Without QUOLL_HOME the directory goes below XDG_CONFIG_HOME, or else below HOME: a HOME of
  // /home/user gives /home/user/.config/quoll.
  if (home.empty()) {
    std::string config = Value(env, "XDG_CONFIG_HOME");
    std::string user = Value(env, "HOME");
    if (!config.empty()) {
      home = config + "/quoll";
    } else if (!user.empty()) {
      home = user + "/.config/quoll";
    } else {
      error = "QUOLL_HOME is not set and there is no HOME to put the program directory in";
      return false;
    }
  }
  // This comes after the checks above, so a mistake in one of those variables leaves no new
  // directory behind.
  if (!MakeDirectories(home, error)) {
    error = "QUOLL_HOME: " + error;
    return false;
  }
  s.config.programDir = home;

  for (const char* device : {"LPT1", "LPT2", "LPT3", "COM1", "COM2"}) {
    std::string sink = Value(env, (std::string("QUOLL_") + device).c_str());
    // A device without a value gets no entry in the map at all.
    if (sink.empty()) continue;
    // A sink that starts with a bar needs a command, so the bar alone is refused here; other text
    // is stored as given.
    if (sink == "|") {
      error = std::string("QUOLL_") + device + ": \"|\" needs a command after it";
      return false;
    }
    s.config.deviceSinks[device] = sink;
  }
  return true;
}

}  // namespace host
