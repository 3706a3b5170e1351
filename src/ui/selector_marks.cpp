/*
 * Keeps the marked paths in a text file on disk; the object itself holds only that file's name and
 * a line count. Add and Remove read the whole file with ReadTextLines and write it out again with
 * WriteLines. DOS errors pass through Fail, whose false result the callers return directly.
 */
#include "ui/selector_marks.h"

#include "machine/dos.h"
#include "machine/machine.h"
#include "store/files.h"
#include "store/image_desc.h"
#include "store/services.h"

namespace ui {

namespace {

machine::DosServices& Dos() { return machine::Machine::Current().Dos(); }

bool Fail(uint16_t error) {
  store::DosErrorText(static_cast<int16_t>(error));
  return false;
}

// Writes the lines to a new file of that name.
bool WriteLines(const PString& fileName, const std::vector<PString>& lines) {
  auto created = Dos().Create(fileName);
  if (!created.Ok()) return Fail(created.error);
  PString text;
  for (const PString& line : lines) text += line + "\r\n";
  auto written = Dos().Write(created.value, text.data(), static_cast<uint32_t>(text.size()));
  // Closed before the result is checked, so a failed write does not leave the handle open.
  Dos().Close(created.value);
  if (!written.Ok()) return Fail(written.error);
  // A short write counts as a failure too, although DOS reported no error for it.
  if (written.value != text.size()) return Fail(101);
  return true;
}

}  // namespace

bool ReadTextLines(const PString& fileName, std::vector<PString>& lines) {
  lines.clear();
  auto opened = Dos().Open(fileName, machine::kOpenRead);
  if (!opened.Ok()) return Fail(opened.error);
  PString text;
  char buffer[4096];
  for (;;) {
    auto got = Dos().Read(opened.value, buffer, sizeof buffer);
    if (!got.Ok()) {
      Dos().Close(opened.value);
      return Fail(got.error);
    }
    if (got.value == 0) break;
    text.append(buffer, got.value);
  }
  Dos().Close(opened.value);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line feed runs to the end of the text. "a\r\nb" gives "a" and "b";
    // "a\r\n" gives only "a", because start then equals the size.
    if (end == PString::npos) end = text.size();
    PString line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return true;
}

bool MarkList::Add(const PString& path) {
  std::vector<PString> lines;
  if (fileName_.empty()) {
    PString name;
    store::MakeTempName(name, 0);
    if (!WriteLines(name, {path})) return false;
    // Taken over only after the write succeeded, so a failed first Add leaves the list empty.
    fileName_ = name;
  } else {
    if (!ReadTextLines(fileName_, lines)) return false;
    lines.push_back(path);
    if (!WriteLines(fileName_, lines)) return false;
  }
  ++count_;
  return true;
}

bool MarkList::Remove(const PString& path) {
  if (fileName_.empty()) return true;
  std::vector<PString> lines, kept;
  if (!ReadTextLines(fileName_, lines)) return false;
  // Drops each line equal to path, so a path added twice disappears completely.
  for (const PString& line : lines)
    if (line != path) kept.push_back(line);
  PString fresh;
  store::MakeTempName(fresh, 0);
  if (!WriteLines(fresh, kept)) return false;
  // The old list goes only once the fresh one is complete; if it cannot be deleted, it stays in
  // force and the fresh file is removed.
  if (uint16_t e = Dos().Delete(fileName_); e != machine::kDosOk) {
    Dos().Delete(fresh);
    return Fail(e);
  }
  if (kept.empty()) {
    Dos().Delete(fresh);
    fileName_.clear();
    count_ = 0;
    return true;
  }
  if (uint16_t e = Dos().Rename(fresh, fileName_); e != machine::kDosOk) {
    // The marks now live in the fresh file.
    fileName_ = fresh;
  }
  // Counted anew rather than decremented, so it matches the file even after ClearCount.
  count_ = static_cast<int32_t>(kept.size());
  return true;
}

std::vector<PString> MarkList::Lines() const {
  std::vector<PString> lines;
  if (!fileName_.empty()) ReadTextLines(fileName_, lines);
  return lines;
}

void MarkList::Delete() {
  if (!fileName_.empty()) Dos().Delete(fileName_);
  Release();
}

void MarkList::Release() {
  fileName_.clear();
  count_ = 0;
}

}  // namespace ui
