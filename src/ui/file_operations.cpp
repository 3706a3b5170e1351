#include "ui/file_operations.h"

#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/text_windows.h"

namespace ui {
namespace {

machine::DosServices& Dos() { return machine::Machine::Current().Dos(); }

bool IsListOperand(const PString& operand) { return !operand.empty() && operand[0] == '@'; }

PString Trimmed(const PString& line) {
  size_t start = line.find_first_not_of(" \t\r");
  if (start == PString::npos) return {};
  size_t end = line.find_last_not_of(" \t\r");
  return line.substr(start, end - start + 1);
}

}  // namespace

bool MarkedList::Open(const PString& fileName) {
  fileName_ = fileName;
  text_.clear();
  position_ = 0;
  active_ = false;
  auto opened = Dos().Open(fileName, machine::kOpenRead);
  if (!opened.Ok()) return false;
  char block[4096];
  for (;;) {
    auto got = Dos().Read(opened.value, block, sizeof block);
    if (!got.Ok() || got.value == 0) break;
    text_.append(block, got.value);
  }
  Dos().Close(opened.value);
  active_ = true;
  return true;
}

PString MarkedList::Next() {
  PString path;
  while (path.empty() && position_ < text_.size()) {
    size_t end = text_.find('\n', position_);
    if (end == PString::npos) end = text_.size();
    path = Trimmed(text_.substr(position_, end - position_));
    position_ = end + 1;
  }
  if (position_ >= text_.size()) Finish();
  return path;
}

void MarkedList::Finish() {
  if (!active_) return;
  Dos().Delete(fileName_);
  active_ = false;
}

void DeleteFiles(const PString& operand) {
  MarkedList list;
  PString text = operand;
  if (IsListOperand(operand)) {
    if (!list.Open(operand.substr(1))) return;
    text = "Selektierte Dateien";
  }
  const bool yes = store::TextQuestion(text + " löschen"_cp437.Str(), 'N');
  do {
    PString path = list.Active() ? list.Next() : operand;
    if (yes && !path.empty() && Dos().Delete(path) != machine::kDosOk)
      store::TextQuestion("Löschen nicht möglich!"_cp437.Str(), ' ');
  } while (list.Active());
}

}  // namespace ui
