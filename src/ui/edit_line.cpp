/*
 * Edits a line of text in a field on the graphics screen, and builds the prompts for numbers and
 * file names on that. EditLine runs the loop: it reads a key, changes the caller's text, lets the
 * FieldView scroll after the cursor and redraws. InputText places it at the pen and moves the pen
 * to the next line; InputLong and InputReal repeat it until the text parses or the user cancels.
 * AskFileName combines two InputText fields and checks the path before handing it back. Cursor
 * positions count from 1, string indices from 0.
 */
#include "ui/edit_line.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/draw_pixel.h"
#include "display/draw_shape.h"
#include "display/draw_state.h"
#include "display/text_draw.h"
#include "machine/cp437.h"
#include "store/files.h"
#include "store/hooks.h"
#include "store/keyboard.h"
#include "store/scan_codes.h"
#include "store/services.h"
#include "ui/dialog.h"
#include "ui/text_output.h"

namespace ui {
namespace {

namespace scan = store::scan;
constexpr int kMaxPath = 79;  // the longest name AskFileName hands back

bool Same(display::RgbColour a, display::RgbColour b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The colours of the field: the ink, and the background found below the
// field's corner.
struct FieldColours {
  // Index and RGB are both kept because RestoreColour uses the index on palette screens and the
  // RGB value elsewhere.
  uint16_t inkIndex;
  display::RgbColour ink;
  display::RgbColour background;
};

// Walks down the column from (x, y) and takes the first pixel that differs from the ink. If there
// is none down to the screen's last line, the background is white for black ink and black for any
// other.
FieldColours ColoursAt(int x, int y) {
  FieldColours c{display::Drawing.colourIndex, display::GetRgbColour(), {}};
  c.background =
      Same(c.ink, {0, 0, 0}) ? display::RgbColour{255, 255, 255} : display::RgbColour{0, 0, 0};
  for (int row = y; row < ScreenHeight(); ++row) {
    const display::RgbColour p = display::GetPixelRgb(x, row);
    if (!Same(p, c.ink)) {
      c.background = p;
      break;
    }
  }
  return c;
}

// Where a field stands and how much of its text it shows. A field whose
// text may be longer than the room it has scrolls: it shows `visible`
// characters from `first`, with a cell at each end that marks text hidden
// on that side.
struct FieldView {
  int x = 0, y = 0;
  int visible = 1;
  bool scrolls = false;
  size_t first = 0;

  int TextX() const { return x + (scrolls ? CharWidth() : 0); }
  // Keeps the cursor (1-based position, up to length + 1) inside the field
  // and shows as much of the text as the field has room for.
  void Follow(size_t position, size_t length) {
    // With room for 10 and 30 characters, the cursor at 31 gives first = 20; Home brings it back
    // to 0. If the text then shrinks to 25 while first is 20, the last step sets 15, so no room
    // stays empty. position must be at least 1, or the unsigned subtraction wraps.
    if (!scrolls) return;
    const size_t room = static_cast<size_t>(visible);
    if (position - 1 < first) first = position - 1;
    if (position - 1 > first + room) first = position - 1 - room;
    if (length < first + room) first = length > room ? length - room : 0;
  }
};

constexpr char kHiddenLeft = '\x11', kHiddenRight = '\x10';  // the two arrow heads

void DrawField(const FieldColours& c, const FieldView& f, const PString& text, bool highlighted) {
  // One cell beyond the visible text is for the cursor behind the last character, two more for the
  // arrow heads.
  const int cells = f.visible + 1 + (f.scrolls ? 2 : 0);
  display::SetRgbColour(highlighted ? c.ink : c.background);
  display::Bar(f.x, f.y, f.x + cells * CharWidth() + 1, f.y + CharHeight() - 1);
  if (highlighted) {
    display::SetRgbColour(c.background);
  } else {
    RestoreColour(c.inkIndex, c.ink);
  }
  const std::string_view all(text);
  // substr throws when its start lies beyond the end, hence the limit on first.
  display::OutTextXY(f.TextX(), f.y, all.substr(std::min(f.first, all.size()), f.visible));
  if (f.scrolls) {
    if (f.first > 0) display::OutTextXY(f.x, f.y, std::string_view(&kHiddenLeft, 1));
    if (all.size() > f.first + static_cast<size_t>(f.visible))
      display::OutTextXY(f.x + (cells - 1) * CharWidth(), f.y, std::string_view(&kHiddenRight, 1));
  }
  // The ink is made current again for whatever is drawn next, the cursor included.
  RestoreColour(c.inkIndex, c.ink);
}

// The field after the prompt: as wide as maxLength (and visibleLength when
// that is smaller), and never wider than the viewport has room for.
FieldView PlaceField(int fieldX, int y, int maxLength, int visibleLength) {
  FieldView f;
  f.x = fieldX;
  f.y = y;
  const display::Viewport v = display::GetViewSettings();
  const int room = std::max((v.x2 - v.x1 + 1 - fieldX - 2) / CharWidth(), 4);
  const int wanted = visibleLength > 0 ? std::min(visibleLength, maxLength) : maxLength;
  // Only a field that shows its full length and has a spare cell for the cursor stands still; a
  // smaller visibleLength makes it scroll even where there is room.
  if (wanted == maxLength && maxLength + 1 <= room) {
    f.visible = maxLength;
    return f;
  }
  f.scrolls = true;
  // Three cells go to the arrow heads and the cursor: a room of 25 shows 22 characters. The
  // minimum room of 4 set above still leaves one.
  f.visible = std::max(1, std::min(wanted, room - 3));
  return f;
}

bool ParseLong(const PString& text, int32_t& value) {
  size_t start = text.find_first_not_of(' ');
  if (start == PString::npos) return false;
  size_t end = text.find_last_not_of(' ') + 1;
  const char* first = text.data() + start;
  const char* last = text.data() + end;
  int32_t parsed = 0;
  auto [ptr, ec] = std::from_chars(first, last, parsed);
  // The number must fill the trimmed text and fit 32 bits: "12A" stops early and is refused, as is
  // an overflow. value changes only on success.
  if (ec != std::errc() || ptr != last) return false;
  value = parsed;
  return true;
}

bool ParseReal(const PString& text, double& value) {
  const size_t start = text.find_first_not_of(' ');
  if (start == PString::npos) return false;
  // strtod needs a terminated string, so the trimmed part is copied; the end pointer then shows
  // whether all of it was used.
  const std::string trimmed = text.substr(start, text.find_last_not_of(' ') + 1 - start);
  char* end = nullptr;
  const double parsed = std::strtod(trimmed.c_str(), &end);
  if (end != trimmed.c_str() + trimmed.size()) return false;
  value = parsed;
  return true;
}

// An empty directory is the current one; a drive's root is left to the
// write to judge.
bool FolderExists(const PString& directory) {
  if (directory.empty()) return true;
  // "C:" and "C:\\" pass without a look at the disk.
  if (directory.size() <= 3 && directory.size() >= 2 && directory[1] == ':') return true;
  return store::IsDirectory(directory);
}

// Redraws a line of a number field after a cancel.
void ShowCancelled(int x, int y, std::string_view text) {
  WriteOpaque(x, y, text);
  display::MoveTo(display::GetViewSettings().x1, y + LineHeight());
}

}  // namespace

// One set serves paths and numbers alike, so letters get into number fields too and the parsers
// have to refuse them afterwards. A space is not accepted.
bool FieldAccepts(char c) {
  const char u = store::UpCase(c);
  if (u >= '0' && u <= '9') return true;
  if (u >= 'A' && u <= 'Z') return true;
  switch (u) {
    case '(':
    case ')':
    case '-':
    case '.':
    case ':':
    case '\\':
    case '_':
    case '~':
      return true;
    default:
      return false;
  }
}

void EditLine(int x, int y, std::string_view prompt, int maxLength, PString& text, bool& cancelled,
              int visibleLength) {
  cancelled = false;
  if (maxLength < 1) maxLength = 1;
  if (static_cast<int>(text.size()) > maxLength) text.resize(static_cast<size_t>(maxLength));
  WriteOpaque(x, y, prompt);
  const int fieldX = x + display::TextWidth(prompt);
  // The background must be sampled before DrawField paints over this spot.
  const FieldColours colours = ColoursAt(fieldX, y);
  FieldView field = PlaceField(fieldX, y, maxLength, visibleLength);
  size_t position = text.size() + 1;  // 1-based, behind the text
  bool first = true;
  field.Follow(position, text.size());
  DrawField(colours, field, text, true);
  for (;;) {
    const std::string_view shown = std::string_view(text).substr(field.first);
    BlinkCursor(field.TextX() + display::TextWidth(shown.substr(0, position - 1 - field.first)), y);
    uint8_t key = store::ReadKeyHook();
    // A zero byte announces an extended key; the scan code follows as a second byte.
    bool extended = key == 0;
    if (extended) key = store::ReadKeyHook();
    bool typed = false;
    if (first) {
      first = false;
      // The highlighted text is replaced by the first key unless that key is Enter or moves the
      // cursor. Esc clears it too, so after a cancel the text may differ from what the caller
      // passed in.
      const bool keeps = (!extended && key == store::chr::kEnter) ||
                         (extended && (key == scan::kHome || key == scan::kLeft ||
                                       key == scan::kRight || key == scan::kEnd));
      if (!keeps) {
        text.clear();
        position = 1;
      }
    }
    if (extended) {
      switch (key) {
        case scan::kHome:
          position = 1;
          break;
        case scan::kLeft:
          if (position > 1) --position;
          break;
        case scan::kRight:
          if (position <= text.size()) ++position;
          break;
        case scan::kEnd:
          position = text.size() + 1;
          break;
        case scan::kDel:
          if (position <= text.size()) text.erase(position - 1, 1);
          break;
        default:
          break;
      }
    } else if (key == store::chr::kEnter) {
      break;
    } else if (key == store::chr::kEsc) {
      cancelled = true;
      break;
    } else if (key == store::chr::kBackspace || key == 127) {
      // Position drops first, then the character it now stands on goes: behind "abc" it falls from
      // 4 to 3 and index 2 is erased.
      if (position > 1) text.erase(--position - 1, 1);
    } else if (key == 25) {
      text.clear();
      position = 1;
    } else if (FieldAccepts(static_cast<char>(key))) {
      typed = true;
      // Behind the last character of a full field, typing replaces that character and the cursor
      // stays. Further left it inserts and pushes the last one out: with maxLength 6, X at
      // position 2 turns "abcdef" into "aXbcde".
      if (static_cast<int>(position) > maxLength) {
        text[static_cast<size_t>(maxLength) - 1] = static_cast<char>(key);
      } else {
        text.insert(position - 1, 1, static_cast<char>(key));
        if (static_cast<int>(text.size()) > maxLength) text.resize(static_cast<size_t>(maxLength));
        ++position;
      }
    }
    field.Follow(position, text.size());
    DrawField(colours, field, text, false);
    // A field for one character ends as soon as it is typed, without Enter.
    if (maxLength == 1 && typed && text.size() == 1) break;
  }
  // Paints the field plainly once more, since Enter or Esc leaves the loop before the redraw and
  // the highlight may still be showing.
  DrawField(colours, field, text, false);
}

void InputText(std::string_view prompt, int maxLength, PString& text, bool& cancelled,
               int visibleLength) {
  PlacePenForWrapped(0);
  const int y = display::Drawing.y;
  EditLine(display::Drawing.x, y, prompt, maxLength, text, cancelled, visibleLength);
  display::MoveTo(display::GetViewSettings().x1, y + LineHeight());
}

void InputLong(std::string_view prompt, int32_t& value, bool& cancelled) {
  const PString label = PString(prompt) + ": ";
  for (;;) {
    PlacePenForWrapped(0);
    const int x = display::Drawing.x, y = display::Drawing.y;
    // Built anew in each round, so after a refused entry the field shows the unchanged value
    // again.
    PString text = std::to_string(value);
    EditLine(x, y, label, 6, text, cancelled);
    if (cancelled) {
      ShowCancelled(x, y, label + "Abbr. ");
      return;
    }
    if (ParseLong(text, value)) {
      display::MoveTo(display::GetViewSettings().x1, y + LineHeight());
      return;
    }
    display::MoveTo(x, y);
  }
}

void InputWord(std::string_view prompt, uint16_t& value, bool& cancelled) {
  int32_t copy = value;
  InputLong(prompt, copy, cancelled);
  // The conversion keeps the low 16 bits, so -1 gives 65535; after a cancel value is left alone.
  if (!cancelled) value = static_cast<uint16_t>(copy);
}

void InputReal(std::string_view prompt, Real48& value, bool& cancelled) {
  const PString label = PString(prompt) + ": ";
  for (;;) {
    PlacePenForWrapped(0);
    const int x = display::Drawing.x, y = display::Drawing.y;
    char formatted[32];
    // Two decimals in 8 places, the length of the field: 1.2345 appears as four spaces and "1.23".
    // Enter alone reads that text back, so the value is then stored as 1.23.
    std::snprintf(formatted, sizeof formatted, "%8.2f", Real48ToDouble(value));
    PString text = formatted;
    EditLine(x, y, label, 8, text, cancelled);
    if (cancelled) {
      ShowCancelled(x, y, label + "Abbruch");
      return;
    }
    double parsed = 0;
    if (ParseReal(text, parsed)) {
      value = DoubleToReal48(parsed);
      display::MoveTo(display::GetViewSettings().x1, y + LineHeight());
      return;
    }
    display::MoveTo(x, y);
  }
}

bool AskFileName(PString& name, bool forWriting, int channel) {
  // "C:\\IMG\\A.TIF" splits into "C:\\IMG\\" and "A.TIF", with ".TIF" kept for a name typed
  // without a dot. The texts live outside the loop, so a new round offers what was typed last.
  const size_t cut = name.find_last_of(":\\/");
  PString directory = cut == PString::npos ? PString() : name.substr(0, cut + 1);
  const PString file = cut == PString::npos ? name : name.substr(cut + 1);
  const size_t dot = file.find('.');
  const PString extension = dot == PString::npos ? PString() : file.substr(dot);
  PString fileName = file;
  const int startX = display::Drawing.x, startY = display::Drawing.y;
  for (;;) {
    display::MoveTo(startX, startY);
    bool cancelled = false;
    // Both fields take the whole path DOS allows and show as much of it as
    // the window has room for, scrolling the rest.
    InputText("Laufwerk/Verzeichnis: ", kMaxPath, directory, cancelled, kMaxPath);
    if (cancelled) return false;
    // The file name is appended directly, so a separator is needed; after a colon none is added,
    // as "C:" means the drive's current directory.
    if (!directory.empty() && directory.back() != ':' && directory.back() != '\\' &&
        directory.back() != '/')
      directory += '\\';
    InputText("Dateiname: ", kMaxPath, fileName, cancelled, kMaxPath);
    if (cancelled) return false;
    if (fileName.find('.') == PString::npos) fileName += extension;
    const PString full = directory + fileName;
    // A path DOS cannot hold, or a folder that is not there, is said so:
    // cutting it would name another folder.
    if (full.size() > static_cast<size_t>(kMaxPath) || !FolderExists(directory)) {
      // Any non-zero value other than J or N makes MessageBox wait for one key and then close.
      char key = 1;
      MessageBox("", "Pfad nicht gefunden", key, true, channel);
      continue;
    }
    const bool exists = store::FileExists(full);
    if (forWriting) {
      if (exists && !store::AskHook("Vorhandene Datei überschreiben"_cp437)) continue;
    } else if (!exists) {
      char key = 1;
      MessageBox("", "Datei nicht gefunden."_cp437, key, true, channel);
      continue;
    }
    // name is written only here, so a cancel in either field leaves the caller's path as it was.
    name = full;
    return true;
  }
}

}  // namespace ui
