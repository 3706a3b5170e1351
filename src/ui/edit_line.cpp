#include "ui/edit_line.h"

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

bool Same(display::RgbColour a, display::RgbColour b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The colours of the field: the ink, and the background found below the
// field's corner.
struct FieldColours {
  uint16_t inkIndex;
  display::RgbColour ink;
  display::RgbColour background;
};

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

void DrawField(const FieldColours& c, int x, int y, int maxLength, const PString& text,
               bool highlighted) {
  const int width = (maxLength + 1) * CharWidth() + 2;
  display::SetRgbColour(highlighted ? c.ink : c.background);
  display::Bar(x, y, x + width - 1, y + CharHeight() - 1);
  if (highlighted) {
    display::SetRgbColour(c.background);
  } else {
    RestoreColour(c.inkIndex, c.ink);
  }
  display::OutTextXY(x, y, text);
  RestoreColour(c.inkIndex, c.ink);
}

bool ParseLong(const PString& text, int32_t& value) {
  size_t start = text.find_first_not_of(' ');
  if (start == PString::npos) return false;
  size_t end = text.find_last_not_of(' ') + 1;
  const char* first = text.data() + start;
  const char* last = text.data() + end;
  int32_t parsed = 0;
  auto [ptr, ec] = std::from_chars(first, last, parsed);
  if (ec != std::errc() || ptr != last) return false;
  value = parsed;
  return true;
}

bool ParseReal(const PString& text, double& value) {
  const size_t start = text.find_first_not_of(' ');
  if (start == PString::npos) return false;
  const std::string trimmed = text.substr(start, text.find_last_not_of(' ') + 1 - start);
  char* end = nullptr;
  const double parsed = std::strtod(trimmed.c_str(), &end);
  if (end != trimmed.c_str() + trimmed.size()) return false;
  value = parsed;
  return true;
}

// Redraws a line of a number field after a cancel.
void ShowCancelled(int x, int y, std::string_view text) {
  WriteOpaque(x, y, text);
  display::MoveTo(display::GetViewSettings().x1, y + LineHeight());
}

}  // namespace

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

void EditLine(int x, int y, std::string_view prompt, int maxLength, PString& text,
              bool& cancelled) {
  cancelled = false;
  if (maxLength < 1) maxLength = 1;
  if (static_cast<int>(text.size()) > maxLength) text.resize(static_cast<size_t>(maxLength));
  WriteOpaque(x, y, prompt);
  const int fieldX = x + display::TextWidth(prompt);
  const FieldColours colours = ColoursAt(fieldX, y);
  size_t position = text.size() + 1;  // 1-based, behind the text
  bool first = true;
  DrawField(colours, fieldX, y, maxLength, text, true);
  for (;;) {
    BlinkCursor(fieldX + display::TextWidth(std::string_view(text).substr(0, position - 1)), y);
    uint8_t key = store::ReadKeyHook();
    bool extended = key == 0;
    if (extended) key = store::ReadKeyHook();
    bool typed = false;
    if (first) {
      first = false;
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
      if (position > 1) text.erase(--position - 1, 1);
    } else if (key == 25) {
      text.clear();
      position = 1;
    } else if (FieldAccepts(static_cast<char>(key))) {
      typed = true;
      if (static_cast<int>(position) > maxLength) {
        text[static_cast<size_t>(maxLength) - 1] = static_cast<char>(key);
      } else {
        text.insert(position - 1, 1, static_cast<char>(key));
        if (static_cast<int>(text.size()) > maxLength) text.resize(static_cast<size_t>(maxLength));
        ++position;
      }
    }
    DrawField(colours, fieldX, y, maxLength, text, false);
    if (maxLength == 1 && typed && text.size() == 1) break;
  }
  DrawField(colours, fieldX, y, maxLength, text, false);
}

void InputText(std::string_view prompt, int maxLength, PString& text, bool& cancelled) {
  PlacePenForWrapped(0);
  const int y = display::Drawing.y;
  EditLine(display::Drawing.x, y, prompt, maxLength, text, cancelled);
  display::MoveTo(display::GetViewSettings().x1, y + LineHeight());
}

void InputLong(std::string_view prompt, int32_t& value, bool& cancelled) {
  const PString label = PString(prompt) + ": ";
  for (;;) {
    PlacePenForWrapped(0);
    const int x = display::Drawing.x, y = display::Drawing.y;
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
  if (!cancelled) value = static_cast<uint16_t>(copy);
}

void InputReal(std::string_view prompt, Real48& value, bool& cancelled) {
  const PString label = PString(prompt) + ": ";
  for (;;) {
    PlacePenForWrapped(0);
    const int x = display::Drawing.x, y = display::Drawing.y;
    char formatted[32];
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
    InputText("Laufwerk/Verzeichnis: ", 40, directory, cancelled);
    if (cancelled) return false;
    if (!directory.empty() && directory.back() != ':' && directory.back() != '\\' &&
        directory.back() != '/')
      directory += '\\';
    InputText("Dateiname: ", 40, fileName, cancelled);
    if (cancelled) return false;
    if (fileName.find('.') == PString::npos) fileName += extension;
    PString full = directory + fileName;
    if (full.size() > 79) full.resize(79);
    const bool exists = store::FileExists(full);
    if (forWriting) {
      if (exists && !store::AskHook("Vorhandene Datei überschreiben"_cp437)) continue;
    } else if (!exists) {
      char key = 1;
      MessageBox("", "Datei nicht gefunden."_cp437, key, true, channel);
      continue;
    }
    name = full;
    return true;
  }
}

}  // namespace ui
