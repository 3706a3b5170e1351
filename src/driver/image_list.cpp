#include "driver/image_list.h"

#include <cstdint>
#include <utility>

#include "driver/options.h"
#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/text_screen.h"
#include "store/text_windows.h"

namespace driver {

namespace {

constexpr uint8_t kEndOfText = 0x1A;  // Ctrl-Z ends a DOS text file

machine::DosServices& Dos() { return machine::Machine::Current().Dos(); }

// The list file's text; lists are small, so it is read whole when opened.
struct ListFile {
  PString name;
  bool open = false;
  PString text;
  size_t position = 0;

  bool AtEnd() const {
    return position >= text.size() || static_cast<uint8_t>(text[position]) == kEndOfText;
  }

  // One line without its CR LF (or LF); the last line needs no line end.
  PString ReadLine() {
    PString line;
    while (!AtEnd()) {
      char c = text[position++];
      if (c == '\n') break;
      line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
};

ListFile list;

PString Trimmed(const PString& s) {
  size_t first = s.find_first_not_of(" \t");
  if (first == PString::npos) return {};
  size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// The next non-empty line, or empty when the file ends first. Blank lines
// after it are passed over too, so that the end of the list shows at once.
PString NextNonEmptyLine() {
  PString entry;
  while (entry.empty() && !list.AtEnd()) entry = Trimmed(list.ReadLine());
  for (;;) {
    size_t mark = list.position;
    if (list.AtEnd()) break;
    if (!Trimmed(list.ReadLine()).empty()) {
      list.position = mark;
      break;
    }
  }
  return entry;
}

bool ReadWhole(uint16_t handle, PString& text) {
  char buffer[4096];
  for (;;) {
    auto got = Dos().Read(handle, buffer, sizeof buffer);
    if (!got.Ok()) return false;
    if (got.value == 0) return true;
    text.append(buffer, got.value);
  }
}

}  // namespace

void OpenImageList(const PString& name) {
  PString fileName = !name.empty() && name[0] == '@' ? name.substr(1) : name;
  EndImageList(false);
  auto opened = Dos().Open(fileName, machine::kOpenRead);
  PString text;
  bool read = opened.Ok() && ReadWhole(opened.value, text);
  if (opened.Ok()) Dos().Close(opened.value);
  if (!read) {
    store::WriteLn("Zugriff auf Listendatei "_cp437.Str() + fileName +
                   " nicht möglich."_cp437.Str());
    machine::Machine::Current().Terminate(1);
  }
  list.name = fileName;
  list.text = std::move(text);
  list.position = 0;
  list.open = true;
  ListMode = true;
  // A load the user aborts stops the list too.
  store::CloseImageListHook = [] { EndImageList(TempList); };
}

void NextListEntry(PString& entry) {
  entry.clear();
  if (!list.open) return;
  entry = NextNonEmptyLine();
  if (list.AtEnd()) {
    if (RepeatList) list.position = 0;
    if (TempList) EndImageList(true);
  }
}

bool ListAtEnd() { return !list.open || list.AtEnd(); }

void CloseImageList() {
  list.open = false;
  list.text.clear();
  ListMode = false;
}

void EndImageList(bool deleteIt) {
  CloseImageList();
  if (deleteIt && !list.name.empty()) {
    Dos().Delete(list.name);
    TempList = false;
  }
  list.name.clear();
}

}  // namespace driver
