/*
 * Turns a terminal's byte stream into key, mouse and reply events, keeping whatever is still
 * incomplete in pending_. Feed appends bytes and takes items off the front until a parser returns
 * 0, meaning more bytes are needed; Flush does the same after the timeout, with final set so that
 * nothing waits any longer. Items starting with ESC go through ParseEscape to the CSI, SS3 or
 * Alt-character reader, others straight to ParseCharacter. Keys then get their BIOS word from
 * ModifiedKey or CharacterEvent, and bytes that yield no event are still used up.
 */
#include "host/terminal_input.h"

#include <charconv>

#include "machine/cp437.h"

namespace host {

namespace {

constexpr char kEsc = '\x1b';

TerminalEvent KeyEvent(BiosKey key, bool shift, bool ctrl, bool alt) {
  TerminalEvent e;
  e.key = key;
  e.shift = shift;
  e.ctrl = ctrl;
  e.alt = alt;
  return e;
}

void Emit(std::vector<TerminalEvent>& out, const std::optional<TerminalEvent>& e) {
  if (e) out.push_back(*e);
}

// The key names of the cursor block and function keys by their CSI n ~
// number (VT220; 1/4 and 7/8 are Home/End in the console and rxvt forms).
std::string_view TildeKeyName(int n) {
  switch (n) {
    case 1:
    case 7:
      return "Home";
    case 2:
      return "Ins";
    case 3:
      return "Del";
    case 4:
    case 8:
      return "End";
    case 5:
      return "PgUp";
    case 6:
      return "PgDn";
    case 11:
      return "F1";
    case 12:
      return "F2";
    case 13:
      return "F3";
    case 14:
      return "F4";
    case 15:
      return "F5";
    case 17:
      return "F6";
    case 18:
      return "F7";
    case 19:
      return "F8";
    case 20:
      return "F9";
    case 21:
      return "F10";
    case 23:
      return "F11";
    case 24:
      return "F12";
    default:
      return {};
  }
}

// The key names of CSI/SS3 final letters.
std::string_view FinalKeyName(char final) {
  switch (final) {
    case 'A':
      return "Up";
    case 'B':
      return "Down";
    case 'C':
      return "Right";
    case 'D':
      return "Left";
    case 'H':
      return "Home";
    case 'F':
      return "End";
    case 'P':
      return "F1";
    case 'Q':
      return "F2";
    case 'R':
      return "F3";
    case 'S':
      return "F4";
    default:
      return {};
  }
}

bool IsAsciiLetterOrDigit(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A character typed with the xterm modifier bits (Alt from an ESC prefix
// included): control characters as the keys that send them, letters and
// digits with Ctrl or Alt as the BIOS has them, anything else as the key
// that types it on the German keyboard.
std::optional<TerminalEvent> CharacterEvent(char32_t c, int bits, uint8_t erase) {
  const bool shift = bits & 1, alt = bits & 10, ctrl = bits & 4;
  if (shift && c >= 'a' && c <= 'z') c = c - 'a' + 'A';  // a key report with Shift
  std::string_view special;
  switch (c) {
    case '\r':
      special = "Enter";
      break;
    case '\n':
      // Line feed is Ctrl-Enter and has to leave here: the range 01h to 1Ah below would make it
      // Ctrl-j.
      return ModifiedKey("Enter", bits | 4);
    case '\t':
      special = "Tab";
      break;
    case 0x1B:
      special = "Esc";
      break;
    case ' ':
      special = "Space";
      break;
    default:
      break;
  }
  // Comes after the switch so that the erase byte wins over a name set there. With erase 7Fh, 7Fh
  // is Backspace and 08h gets Ctrl added below.
  if (c == erase) special = "Backspace";
  if (!special.empty()) return ModifiedKey(special, bits);
  if (c == 0x08 || c == 0x7F) return ModifiedKey("Backspace", bits | 4);
  if (c == 0) return ModifiedKey("Space", bits | 4);  // Ctrl-Space (and Ctrl-@)
  // Ctrl with a letter: 03h gives 'a' + 2, so Ctrl-c. Tab, Enter and 08h lie in this range too and
  // were taken out above.
  if (c >= 0x01 && c <= 0x1A)
    return ModifiedKey(std::string(1, static_cast<char>('a' + c - 1)), bits | 4);
  if (c >= 0x1C && c <= 0x1F) {
    // Indexed from 1Ch, so 1Dh takes scan 1Bh. The lookup is dereferenced unchecked: KeyForScan
    // must know all four scans with Ctrl.
    constexpr uint8_t kScans[4] = {0x2B, 0x1B, 0x07, 0x0C};  // Ctrl with \ ] ^ _
    return KeyEvent(*KeyForScan(kScans[c - 0x1C], Modifier::kCtrl, 0), shift, true, alt);
  }
  const int b = cp437::FromUnicode(c);
  if (b <= 0) return std::nullopt;  // a character the PC cannot type
  const bool upper = c >= 'A' && c <= 'Z';
  // Looked up by the lower-case name without the Shift bit: A with Alt becomes Alt-a, and the
  // event reports no Shift. If no name fits, the code below decides.
  if ((alt || ctrl) && IsAsciiLetterOrDigit(c)) {
    const char lower = static_cast<char>(upper ? c - 'A' + 'a' : c);
    if (auto e = ModifiedKey(std::string(1, lower), bits & ~1)) return e;
  }
  if (alt) {
    // The high byte of the BIOS word is the scan code, which leads to the same key's Alt word.
    const uint8_t scan = static_cast<uint8_t>(CharacterKey(static_cast<uint8_t>(b)) >> 8);
    if (auto key = KeyForScan(scan, Modifier::kAlt, 0)) return KeyEvent(*key, shift, ctrl, true);
  }
  return KeyEvent(CharacterKey(static_cast<uint8_t>(b)), shift || upper, ctrl, alt);
}

// A key given by its Unicode code point (CSI u, modifyOtherKeys).
std::optional<TerminalEvent> CodePointEvent(int code, int bits, uint8_t erase) {
  // The code names the key itself, so both values are Backspace whatever the erase byte is;
  // CharacterEvent would add Ctrl to the one that is not erase.
  if (code == 127 || code == 8) return ModifiedKey("Backspace", bits);
  if (code <= 0 || code > 0x10FFFF) return std::nullopt;
  return CharacterEvent(static_cast<char32_t>(code), bits, erase);
}

struct CsiParameters {
  char prefix = 0;  // '<', '=', '>' or '?'
  std::vector<int> values;
  int At(size_t i, int otherwise) const { return i < values.size() ? values[i] : otherwise; }
};

// Splits at semicolons: "1;5" gives 1 and 5, "1;" gives 1 and 0, "97:65;5" gives 97 and 5. An
// empty item, or one too big for int, is stored as 0 because from_chars then leaves v alone.
CsiParameters ReadParameters(std::string_view text) {
  CsiParameters p;
  if (!text.empty() && text[0] >= '<' && text[0] <= '?') {
    p.prefix = text[0];
    text.remove_prefix(1);
  }
  while (!text.empty()) {
    size_t end = text.find(';');
    std::string_view item = text.substr(0, end);
    item = item.substr(0, item.find(':'));  // sub-parameters are not needed
    int v = 0;
    std::from_chars(item.data(), item.data() + item.size(), v);
    p.values.push_back(v);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
    if (text.empty()) p.values.push_back(0);
  }
  return p;
}

}  // namespace

// Takes the first name NamedKey knows: with bits 5, Left is tried as Ctrl-Left, Shift-Left, then
// Left. The event carries every held modifier, not just the one whose name matched.
std::optional<TerminalEvent> ModifiedKey(std::string_view name, int bits) {
  const bool shift = bits & 1, alt = bits & 10, ctrl = bits & 4;
  const std::string key(name);
  const std::pair<bool, const char*> tries[] = {
      {alt, "Alt-"}, {ctrl, "Ctrl-"}, {shift, "Shift-"}, {true, ""}};
  for (const auto& [held, prefix] : tries) {
    if (!held) continue;
    if (auto word = NamedKey(prefix + key)) return KeyEvent(*word, shift, ctrl, alt);
  }
  return std::nullopt;
}

void TerminalInputParser::Feed(std::string_view bytes, uint64_t nowMs,
                               std::vector<TerminalEvent>& out) {
  if (bytes.empty()) return;
  pending_ += bytes;
  // Each arrival restarts the timeout, so a sequence sent in pieces gets the full time after its
  // latest piece.
  pendingSinceMs_ = nowMs;
  while (!pending_.empty()) {
    const size_t used = ParseOne(out, false);
    if (used == 0) break;
    pending_.erase(0, used);
  }
}

// With final set, ParseOne must use up at least one byte per call, or the loop below would never
// end.
void TerminalInputParser::Flush(uint64_t nowMs, std::vector<TerminalEvent>& out) {
  if (pending_.empty() || nowMs < pendingSinceMs_ + kEscTimeoutMs) return;
  while (!pending_.empty()) pending_.erase(0, ParseOne(out, true));
}

std::optional<uint64_t> TerminalInputParser::Deadline() const {
  if (pending_.empty()) return std::nullopt;
  return pendingSinceMs_ + kEscTimeoutMs;
}

size_t TerminalInputParser::ParseOne(std::vector<TerminalEvent>& out, bool final) {
  if (pending_[0] == kEsc) return ParseEscape(out, final);
  return ParseCharacter(0, false, final, out);
}

// ESC alone, ESC [ (CSI), ESC O (SS3), ESC with a sequence (Alt with that
// key, as rxvt sends it), ESC with a character (Alt with that key).
size_t TerminalInputParser::ParseEscape(std::vector<TerminalEvent>& out, bool final) {
  // Uses up the ESC only, so the bytes behind it are parsed afresh: ESC ESC x becomes Esc, then
  // Alt-x.
  auto lone = [&] {
    Emit(out, ModifiedKey("Esc", 0));
    return size_t{1};
  };
  if (pending_.size() < 2) return final ? lone() : 0;
  const char next = pending_[1];
  size_t used = 0;
  if (next == '[') {
    used = ParseCsi(2, false, out);
  } else if (next == 'O') {
    used = ParseSs3(2, false, out);
  } else if (next == kEsc) {
    if (pending_.size() < 3) return final ? lone() : 0;
    if (pending_[2] == '[')
      used = ParseCsi(3, true, out);
    else if (pending_[2] == 'O')
      used = ParseSs3(3, true, out);
    else
      return lone();  // Esc twice
  } else {
    used = ParseCharacter(1, true, final, out);
  }
  if (used == 0 && final) {
    // An ESC [ or ESC O that nothing completed: Alt with that key.
    if (pending_.size() == 2) return ParseCharacter(1, true, true, out);
    // Longer remains are split: ESC [ 1 comes out as Esc, and Flush's next rounds read [ and 1 as
    // characters.
    return lone();
  }
  return used;
}

// The index at points just past the [, while the result counts from the front of pending_, ESC
// included; 0 means the final byte has not arrived yet.
size_t TerminalInputParser::ParseCsi(size_t at, bool alt, std::vector<TerminalEvent>& out) {
  const int altBits = alt ? 2 : 0;
  // The Linux console's F1-F5: CSI [ A ... CSI [ E.
  if (at < pending_.size() && pending_[at] == '[') {
    if (at + 1 >= pending_.size()) return 0;
    const char f = pending_[at + 1];
    if (f >= 'A' && f <= 'E') {
      const char name[] = {'F', static_cast<char>('1' + (f - 'A')), 0};
      Emit(out, ModifiedKey(name, altBits));
    }
    return at + 2;
  }
  size_t i = at;
  while (i < pending_.size() && pending_[i] >= 0x30 && pending_[i] <= 0x3F) ++i;
  const size_t paramEnd = i;
  while (i < pending_.size() && pending_[i] >= 0x20 && pending_[i] <= 0x2F) ++i;
  if (i >= pending_.size()) return 0;
  const char final = pending_[i];
  const size_t used = i + 1;
  // The odd byte stays in the buffer, so an ESC that breaks off one sequence can start the next.
  if (final < 0x40 || final > 0x7E) return i;  // not a sequence: dropped up to the odd byte
  const CsiParameters p = ReadParameters(std::string_view(pending_).substr(at, paramEnd - at));
  // The modifier is sent as the bits plus one: CSI 1;5A gives 4, Ctrl. An empty field reads as 0,
  // and without the clamp its -1 would set every modifier.
  const int bits = std::max(p.At(1, 1) - 1, 0) | altBits;

  if (p.prefix == '<' && (final == 'M' || final == 'm')) {
    const int cb = p.At(0, 0);
    if (cb & 64) return used;  // the wheel
    TerminalEvent e;
    e.kind = TerminalEvent::Kind::kMouse;
    // Reports count from 1: CSI <0;10;5M is the left button pressed at column 9, row 4.
    e.column = p.At(1, 1) - 1;
    e.row = p.At(2, 1) - 1;
    constexpr int kButtons[4] = {0, 2, 1, -1};  // left, middle, right, none
    e.button = (cb & 32) ? -1 : kButtons[cb & 3];
    e.pressed = final == 'M';
    out.push_back(e);
    return used;
  }
  if (p.prefix == '?' && final == 'c') {
    TerminalEvent e;
    e.kind = TerminalEvent::Kind::kDeviceAttributes;
    // Kept with its ESC [ ? because ChoosePictureProtocol searches the reply for that introducer.
    e.reply = pending_.substr(0, used);
    out.push_back(e);
    return used;
  }
  // Other prefixed sequences end here; otherwise CSI ?1A, for one, would be read as Up.
  if (p.prefix != 0) return used;
  if (final == 't') {
    if (p.At(0, 0) == 6 && p.values.size() >= 3) {
      TerminalEvent e;
      e.kind = TerminalEvent::Kind::kCellSize;
      // Height comes before width: 6;20;10 is a cell 10 wide and 20 high.
      e.cellHeight = p.At(1, 0);
      e.cellWidth = p.At(2, 0);
      out.push_back(e);
    }
    return used;
  }
  if (final == 'Z') {
    Emit(out, ModifiedKey("Tab", 1 | bits));
  } else if (final == '~') {
    const int n = p.At(0, 0);
    if (n == 27) {
      Emit(out, CodePointEvent(p.At(2, 0), std::max(p.At(1, 1) - 1, 0) | altBits, erase_));
    } else if (std::string_view name = TildeKeyName(n); !name.empty()) {
      Emit(out, ModifiedKey(name, bits));
    }
  } else if (final == 'u') {
    Emit(out, CodePointEvent(p.At(0, 0), bits, erase_));
  } else if (std::string_view name = FinalKeyName(final); !name.empty()) {
    Emit(out, ModifiedKey(name, bits));
  }
  return used;
}

// Reads the optional digits and the letter after ESC O, so ESC O 5 A is Ctrl-Up. An unknown letter
// is used up without an event.
size_t TerminalInputParser::ParseSs3(size_t at, bool alt, std::vector<TerminalEvent>& out) {
  size_t i = at;
  int modifier = 1;  // some terminals put the modifier between O and the letter
  while (i < pending_.size() && pending_[i] >= '0' && pending_[i] <= '9') {
    modifier = pending_[i] - '0';
    ++i;
  }
  if (i >= pending_.size()) return 0;
  const char final = pending_[i];
  const int bits = std::max(modifier - 1, 0) | (alt ? 2 : 0);
  constexpr std::string_view kKeypad = "*+,-./0123456789";  // SS3 j ... SS3 y
  if (std::string_view name = FinalKeyName(final); !name.empty()) {
    Emit(out, ModifiedKey(name, bits));
  } else if (final == 'M') {
    Emit(out, ModifiedKey("Enter", bits));
  } else if (final >= 'j' && final <= 'y') {
    // The letters run parallel to kKeypad: p is index 6, so 0. Keypad keys are thus reported as
    // the characters they type.
    Emit(out, CharacterEvent(static_cast<char32_t>(kKeypad[final - 'j']), bits, erase_));
  } else if (final == 'X') {
    Emit(out, CharacterEvent(U'=', bits, erase_));
  }
  return i + 1;
}

size_t TerminalInputParser::ParseCharacter(size_t at, bool alt, bool final,
                                           std::vector<TerminalEvent>& out) {
  const auto lead = static_cast<unsigned char>(pending_[at]);
  // The lead byte's top bits give the length: C3h shifted right by 5 is 6, so two bytes. A stray
  // continuation byte counts as one.
  const size_t length = lead < 0x80         ? 1
                        : (lead >> 5) == 6  ? 2
                        : (lead >> 4) == 14 ? 3
                        : (lead >> 3) == 30 ? 4
                                            : 1;
  // A character cut short waits for its rest; once final, the fragment is discarded, along with an
  // ESC before it.
  if (at + length > pending_.size()) return final ? pending_.size() : 0;
  size_t i = at;
  const char32_t c = cp437::DecodeUtf8(std::string_view(pending_).substr(0, at + length), i);
  // U+FFFD stands for undecodable bytes and gives no event. DecodeUtf8 must still have moved i,
  // since the caller removes that many bytes.
  if (c != 0xFFFD) Emit(out, CharacterEvent(c, alt ? 2 : 0, erase_));
  return i;
}

}  // namespace host
