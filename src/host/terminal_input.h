// What a terminal sends, read as keys of the PC keyboard, mouse reports and
// the answers to the front end's queries. Understood: the cursor block and
// F1-F12 in the xterm (CSI/SS3), VT220 (CSI n~) and Linux console (CSI [A)
// forms, modifiers as CSI 1;m X and CSI n;m ~, CSI u and xterm's
// modifyOtherKeys (CSI 27;m;c ~), Shift-Tab (CSI Z), Alt as an ESC prefix,
// Ctrl with letters, UTF-8 text (to code page 437), SGR mouse reports
// (mode 1006), the primary device attributes answer (CSI ? ... c) and the
// cell size answer (CSI 6;h;w t). An ESC that nothing follows within
// kEscTimeoutMs is the Esc key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_codes.h"

namespace host {

struct TerminalEvent {
  enum class Kind { kKey, kMouse, kDeviceAttributes, kCellSize };
  Kind kind = Kind::kKey;
  // kKey: the BIOS word and the modifiers held with it.
  BiosKey key = 0;
  bool shift = false, ctrl = false, alt = false;
  // kMouse: the cell (0-based), the button (0 left, 1 right, 2 middle,
  // -1 none: a motion report) and whether it went down or up.
  int column = 0, row = 0;
  int button = -1;
  bool pressed = false;
  // kDeviceAttributes: the answer as sent; kCellSize: pixels per cell.
  std::string reply;
  int cellWidth = 0, cellHeight = 0;
};

class TerminalInputParser {
 public:
  static constexpr uint64_t kEscTimeoutMs = 50;

  // `erase` is the terminal's erase character (termios VERASE): that byte
  // is Backspace, the other of 08h and 7Fh Ctrl-Backspace.
  explicit TerminalInputParser(uint8_t erase = 0x7F) : erase_(erase) {}

  // Bytes that arrived at nowMs; the events they complete are appended.
  void Feed(std::string_view bytes, uint64_t nowMs, std::vector<TerminalEvent>& out);
  // At or after Deadline(): a lone ESC is the Esc key, and the start of a
  // sequence that never ended is taken as the keys it was typed with.
  void Flush(uint64_t nowMs, std::vector<TerminalEvent>& out);
  // When Flush has something to decide, or none.
  std::optional<uint64_t> Deadline() const;

 private:
  // Parses one item at the front of pending_; 0 when more bytes are needed.
  size_t ParseOne(std::vector<TerminalEvent>& out, bool final);
  size_t ParseEscape(std::vector<TerminalEvent>& out, bool final);
  size_t ParseCsi(size_t at, bool alt, std::vector<TerminalEvent>& out);
  size_t ParseSs3(size_t at, bool alt, std::vector<TerminalEvent>& out);
  size_t ParseCharacter(size_t at, bool alt, bool final, std::vector<TerminalEvent>& out);

  uint8_t erase_;
  std::string pending_;
  uint64_t pendingSinceMs_ = 0;
};

// The BIOS word of a key by its key-script name with the xterm modifier
// bits (1 Shift, 2 Alt, 4 Ctrl, 8 Meta as Alt): the strongest modifier the
// BIOS has a code for (Alt, then Ctrl, then Shift), else the plain key.
std::optional<TerminalEvent> ModifiedKey(std::string_view name, int modifierBits);

}  // namespace host
