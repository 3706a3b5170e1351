/*
 * Turns script text into a list of steps in one left-to-right pass. Plain characters become key
 * steps by way of code page 437, while a brace group is cut out, split at blanks and matched first
 * against the command words and then against the named keys. The helpers report a bad group
 * through a reason string, and the outer parser adds the position to it. Parsing stops at the
 * first error.
 */
#include "host/key_script.h"

#include <charconv>

#include "machine/cp437.h"
#include "machine/mouse.h"

namespace host {

namespace {

ScriptStep KeyStep(BiosKey key) {
  ScriptStep step;
  step.key = key;
  return step;
}

bool ParseInt(std::string_view text, int64_t& value) {
  // from_chars accepts a leading minus but no plus, so the plus is dropped here to let "+5" read
  // as 5.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole word has to be used up: "12x" stops at the x and fails, and so does a lone "+",
  // which is empty by now.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Splits "name arg1 arg2" at blanks.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t start = i;
    while (i < s.size() && s[i] != ' ') ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

bool ParseButton(std::string_view word, int64_t& button) {
  if (word == "left") {
    button = machine::MouseDriver::kLeft;
  } else if (word == "right") {
    button = machine::MouseDriver::kRight;
  } else {
    return false;
  }
  return true;
}

// One {...} group without its braces.
bool ParseGroup(std::string_view body, ScriptStep& step, std::string& why) {
  std::vector<std::string_view> w = Words(body);
  if (w.empty()) {
    why = "empty braces";
    return false;
  }
  std::string_view name = w[0];
  using Kind = ScriptStep::Kind;
  // Here n counts the arguments without the command name, so "mouse 3 -4" has three words and
  // passes args(2, ...).
  auto args = [&](size_t n, std::string_view usage) {
    if (w.size() == n + 1) return true;
    why = std::string("expected {") + std::string(usage) + "}";
    return false;
  };
  if (name == "wait") {
    if (!args(1, "wait MS")) return false;
    step.kind = Kind::kWait;
    if (!ParseInt(w[1], step.a) || step.a < 0) {
      why = "the wait needs a number of milliseconds";
      return false;
    }
    return true;
  }
  if (name == "snap" || name == "text") {
    if (!args(1, name == "snap" ? "snap FILE.png" : "text FILE.txt")) return false;
    step.kind = name == "snap" ? Kind::kSnap : Kind::kText;
    step.file = std::string(w[1]);
    return true;
  }
  if (name == "mouse") {
    if (!args(2, "mouse DX DY")) return false;
    step.kind = Kind::kMouse;
    // Both motions must fit a signed 16-bit value; this also keeps the later cast to int in the
    // player from changing them.
    if (!ParseInt(w[1], step.a) || !ParseInt(w[2], step.b) || step.a < -32768 || step.a > 32767 ||
        step.b < -32768 || step.b > 32767) {
      why = "the mouse motion needs two numbers of mickeys";
      return false;
    }
    return true;
  }
  if (name == "press" || name == "release") {
    if (!args(1, std::string(name) + " left|right")) return false;
    step.kind = name == "press" ? Kind::kPress : Kind::kRelease;
    if (!ParseButton(w[1], step.a)) {
      why = "the button is left or right";
      return false;
    }
    return true;
  }
  if (name == "shift") {
    if (!args(1, "shift down|up")) return false;
    step.kind = Kind::kShift;
    if (w[1] != "down" && w[1] != "up") {
      why = "shift goes down or up";
      return false;
    }
    step.a = w[1] == "down" ? 1 : 0;
    return true;
  }
  // Key names are tried last, so a command word wins over a key of the same name, and a group with
  // more than one word is never a key.
  if (w.size() == 1) {
    if (auto key = NamedKey(name)) {
      step.kind = Kind::kKey;
      step.key = *key;
      return true;
    }
  }
  why = "unknown name {" + std::string(body) + "}";
  return false;
}

}  // namespace

bool ParseKeyScript(std::string_view utf8, KeyScript& script, std::string& error) {
  // Steps from an earlier parse are dropped first. After a failure the list holds the steps read
  // before the error, so use it only when the result is true.
  script.steps.clear();
  size_t i = 0;
  auto fail = [&](size_t at, const std::string& why) {
    error = "key script, character " + std::to_string(at + 1) + ": " + why;
    return false;
  };
  while (i < utf8.size()) {
    if (utf8[i] == '{') {
      if (i + 1 < utf8.size() && utf8[i + 1] == '{') {
        script.steps.push_back(KeyStep(CharacterKey('{')));
        i += 2;
        continue;
      }
      size_t close = utf8.find('}', i + 1);
      size_t nested = utf8.find('{', i + 1);
      // When no further { exists, nested is npos, the largest size_t, and the comparison is false.
      // In "{wait {Esc}" the second { comes before the }, so the first one is reported as open.
      if (close == std::string_view::npos || nested < close) return fail(i, "a { without its }");
      ScriptStep step;
      std::string why;
      if (!ParseGroup(utf8.substr(i + 1, close - i - 1), step, why)) return fail(i, why);
      script.steps.push_back(std::move(step));
      i = close + 1;
      continue;
    }
    // DecodeUtf8 moves i past the character, so its start is kept for the error message.
    size_t at = i;
    char32_t c = cp437::DecodeUtf8(utf8, i);
    if (c < 0x20 || c == 0x7F) continue;  // line breaks and controls
    int b = cp437::FromUnicode(c);
    if (c == 0xFFFD || b < 0) return fail(at, "a character code page 437 does not have");
    script.steps.push_back(KeyStep(CharacterKey(static_cast<uint8_t>(b))));
  }
  return true;
}

}  // namespace host
