/*
 * Turns the command line into the fields of Options and asks for what it leaves open. TakePageList
 * handles -S through ParsePageList; ParseSelectorOptions goes through the other letters and shows
 * menus when no -P, -Q or -W has set a mode. The number dialogs share EditWholeNumber, which
 * accepts only what ParseWholeNumber does and reports a cancel as false; in ParseSelectorOptions
 * that false ends the selection.
 */
#include "selektor/selector_options.h"

#include <limits>

#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "store/services.h"
#include "store/text_screen.h"
#include "store/text_windows.h"
#include "ui/text_widgets.h"

namespace selektor {

SelectorOptions Options;

namespace {

constexpr auto kPageRangeText = "Seitennummern müssen zwischen 1 und 32 liegen."_cp437;
constexpr auto kPageSyntaxText = "Syntaxfehler in Seitenangabe."_cp437;
constexpr int kMaxPage = 32;

char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The number at the start of the text, as far as it goes: its length in
// characters (0 when none) and its value (0 for none).
size_t LeadingNumber(const PString& text, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t digitsStart = i;
  value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Growth stops at 2^40, so a long run of digits cannot overflow. The value is then still too
    // large for the 32-bit and page range tests, and the remaining digits still count towards the
    // length.
    if (value < (int64_t{1} << 40)) value = value * 10 + (text[i] - '0');
    ++i;
  }
  if (i == digitsStart) {
    value = 0;
    return 0;
  }
  if (negative) value = -value;
  return i;
}

bool InPageRange(int64_t page) { return page >= 1 && page <= kMaxPage; }

bool Fail(std::string_view text) {
  store::LastErrorText = PString(text);
  return false;
}

// Pages 3 to 5 set bits 2 to 4, which is 0x1C. The first page must be at least 1 and the last at
// most 32, or the shift leaves the mask; a last page below the first sets nothing.
void SetPages(uint32_t& mask, int64_t first, int64_t last) {
  for (int64_t p = first; p <= last; ++p) mask |= 1u << (p - 1);
}

}  // namespace

const std::vector<std::string>& Parameters() {
  return machine::Machine::Current().Dos().Arguments();
}

bool IsOption(const PString& parameter) {
  return !parameter.empty() && (parameter[0] == '-' || parameter[0] == '/');
}

// The number must fill the whole text, so "5x" fails; value is changed only on success.
bool ParseWholeNumber(const PString& text, int32_t& value) {
  int64_t v = 0;
  const size_t length = LeadingNumber(text, v);
  if (length == 0 || length != text.size()) return false;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return false;
  value = static_cast<int32_t>(v);
  return true;
}

// For "1,3:5" the loop takes 1 up to the comma, then 3 up to the colon with 5 as the end of the
// range, and the mask becomes 0x01 + 0x1C = 0x1D.
bool ParsePageList(const PString& text, uint32_t& mask) {
  if (text.empty()) {
    mask = 0xFFFFFFFFu;
    return true;
  }
  mask = 0;
  PString rest = text;
  while (!rest.empty()) {
    int64_t n = 0;
    const size_t length = LeadingNumber(rest, n);
    if (length == rest.size()) {
      if (!InPageRange(n)) return Fail(kPageRangeText);
      SetPages(mask, n, n);
      break;
    }
    const char separator = rest[length];
    if (separator == ',' || separator == '&') {
      if (!InPageRange(n)) return Fail(kPageRangeText);
      SetPages(mask, n, n);
      rest.erase(0, length + 1);
    } else if (separator == ':') {
      if (!InPageRange(n)) return Fail(kPageRangeText);
      rest.erase(0, length + 1);
      int64_t last = 0;
      const size_t lastLength = LeadingNumber(rest, last);
      // No lower limit is tested here, since SetPages does nothing when last is below n.
      if (last > kMaxPage) return Fail(kPageRangeText);
      SetPages(mask, n, last);
      rest.erase(0, std::min(rest.size(), lastLength + 1));
    } else {
      return Fail(kPageSyntaxText);
    }
  }
  return true;
}

void TakePageList() {
  for (const std::string& parameter : Parameters()) {
    if (parameter.size() < 2 || parameter[0] != '-' || UpperChar(parameter[1]) != 'S') continue;
    // A local mask, because a failed parse may have changed it already; Options then keeps its
    // pages and the next -S is tried.
    uint32_t mask = 0;
    const PString text = parameter.substr(2);
    if (ParsePageList(text, mask)) {
      Options.PageText = text;
      Options.PageMask = mask;
      return;
    }
  }
}

bool EditWholeNumber(const PString& prompt, int32_t& value) {
  const int x = store::WhereX(), y = store::WhereY();
  for (;;) {
    store::GotoXY(x, y);
    // Rebuilt from value on each pass, so rejected input gives way to the last valid number.
    PString text = store::IntToStr(value);
    if (!ui::EditTextField(prompt, 10, text, nullptr)) {
      store::GotoXY(x, y);
      store::ClrEol();
      store::WriteLn(prompt + "Abbruch");
      return false;
    }
    int32_t number = 0;
    if (ParseWholeNumber(text, number)) {
      value = number;
      return true;
    }
  }
}

bool AskWaitTime(int32_t& seconds) {
  // The dialog offers -1 instead of the "not asked yet" mark. The change stays even after a
  // cancel.
  if (seconds == -2) seconds = -1;
  store::TextWindowSave save;
  store::OpenTextWindow(16, 12, 64, 15, "", " Abbruch mit [Esc] ", save);
  store::WriteLn(" Wartezeit = -1  --->  Warten bis Tastendruck");
  const bool ok = EditWholeNumber(" Wartezeit (Sek.): ", seconds);
  store::CloseTextWindow(save);
  return ok;
}

bool AskCopies(int32_t& copies) {
  store::TextWindowSave save;
  store::OpenTextWindow(25, 12, 55, 14, "", " Abbruch mit [Esc] ", save);
  const bool ok = EditWholeNumber(" Anzahl Kopien: ", copies);
  store::CloseTextWindow(save);
  return ok;
}

int ChooseNeinJa(const PString& question, int defaultAnswer) {
  const PString title = "─ "_cp437.Str() + question + " ─"_cp437.Str();
  // The list counts from 1, the answers from 0: default 1 preselects entry 2, "Ja", and entry 2
  // comes back as 1.
  return ui::ChooseFromList(title, {"Nein", "Ja"}, 1, defaultAnswer + 1) - 1;
}

bool ParseSelectorOptions() {
  bool printQuickOrWait = false;
  bool repeatGiven = false;
  for (const std::string& parameter : Parameters()) {
    if (!IsOption(parameter)) continue;
    const char letter = parameter.size() > 1 ? UpperChar(parameter[1]) : '\0';
    const PString rest = parameter.size() > 2 ? parameter.substr(2) : PString();
    switch (letter) {
      // HasMarker and TakePageList deal with these two; they are named here so that they are not
      // reported as invalid.
      case '+':
      case 'S':
        break;
      case 'C':
        Options.CommentText = rest;
        break;
      case 'I':
        Options.InvertFlag = true;
        break;
      case 'N':
        if (store::UpperStr(parameter.substr(1)) == "NOSCALE") Options.NoAutoScale = true;
        break;
      case 'P': {
        Options.Mode = 'P';
        printQuickOrWait = true;
        // "-P1,3" gives PrintArg "1" and 3 copies, "-P1" asks for the number, and "-P1," leaves
        // Copies as it is.
        size_t separator = rest.find(',');
        if (separator == PString::npos) separator = rest.find('&');
        if (separator == PString::npos) {
          Options.PrintArg = rest;
          if (!AskCopies(Options.Copies)) return false;
          break;
        }
        Options.PrintArg = rest.substr(0, separator);
        const PString count = rest.substr(separator + 1);
        if (count.empty()) break;
        if (!ParseWholeNumber(count, Options.Copies)) {
          Options.Copies = 1;
          if (!AskCopies(Options.Copies)) return false;
        }
        break;
      }
      case 'Q':
        Options.Mode = 'Q';
        Options.Quiet = true;
        printQuickOrWait = true;
        break;
      case 'R':
        Options.RepeatShow = true;
        repeatGiven = true;
        break;
      case 'W':
        Options.Mode = 'W';
        printQuickOrWait = true;
        if (rest.empty()) {
          Options.WaitTime = -1;
        } else if (!ParseWholeNumber(rest, Options.WaitTime)) {
          Options.WaitTime = -1;
          if (!AskWaitTime(Options.WaitTime)) return false;
        }
        break;
      default:
        store::WriteLn("Ungültiger Parameter "_cp437.Str() + parameter);
        break;
    }
  }
  // Any of the three options answers the output question, and the scaling and repeat questions are
  // skipped with it. Of several, the last one has set Mode.
  if (printQuickOrWait) return true;

  const int output =
      ui::ChooseFromList("─ Ausgabe auf ─"_cp437.Str(), {"Abbruch", "Drucker", "Bildschirm"}, 1, 3);
  if (output == 1) return false;
  if (output == 2) {
    Options.Mode = 'P';
    return true;
  }
  Options.Mode = 'W';
  // Still -2 after a single file or a FOR set; picking files one by one has already replaced it
  // through AskWaitTime.
  if (Options.WaitTime == -2 && !AskWaitTime(Options.WaitTime)) return false;
  // The question is the reverse of the flag: "Nein" to automatic scaling, answer 0, sets
  // NoAutoScale.
  if (!Options.NoAutoScale)
    Options.NoAutoScale = ChooseNeinJa("Bildgröße automatisch anpassen"_cp437.Str(), 1) == 0;
  if (!repeatGiven) Options.RepeatShow = ChooseNeinJa("Endlos wiederholen", 0) == 1;
  return true;
}

}  // namespace selektor
