/*
 * Deletes, copies, renames and moves either one path or the paths listed in a file given as "@"
 * plus its name. MarkedList loads such a file at once, hands out a path per Next and deletes the
 * file at its end; the commands loop until the list is inactive. CopyFiles and MoveFiles ask for
 * the target and share TargetDirectory as the next default. MoveFiles works through RenameFile,
 * which falls back on CopyFile and a delete of the source where DOS cannot rename.
 */
#include "ui/file_operations.h"

#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/files.h"
#include "store/hooks.h"
#include "store/keyboard.h"
#include "store/services.h"
#include "store/text_windows.h"
#include "ui/text_widgets.h"

namespace ui {

PString TargetDirectory;

namespace {

constexpr size_t kTargetDirectoryLength = 67;
// Room for a new name typed behind " Kopieren als: ".
constexpr int kNewNameLength = 63;

machine::DosServices& Dos() { return machine::Machine::Current().Dos(); }

// The same file by any spelling: the names DOS gives it in canonical form.
bool SameFile(const PString& a, const PString& b) {
  if (a == b) return true;
  auto first = Dos().TrueName(a);
  auto second = Dos().TrueName(b);
  // When DOS cannot resolve one of the names, the two count as different files.
  return first.Ok() && second.Ok() && first.value == second.value;
}

// A failure line of the copy window, kept until a key so that it is read.
void Report(const PString& text) {
  store::WriteLn(text);
  store::FlushKeys();
  WaitAnyKey();
}

PString NameOf(const PString& path) {
  PString directory, name, extension;
  store::SplitPath(path, directory, name, extension);
  return name + extension;
}

PString DirectoryOf(const PString& path) {
  PString directory, name, extension;
  store::SplitPath(path, directory, name, extension);
  return directory;
}

// A directory typed as the target, ready for a name behind it.
PString WithSeparator(PString directory) {
  // An empty directory is treated like one ending in ":", so it stays empty instead of turning
  // into the root "\". "D:" stays as it is, "D:TEMP" becomes "D:TEMP\".
  const char last = directory.empty() ? ':' : directory.back();
  if (last != '\\' && last != '/' && last != ':') directory += '\\';
  return directory;
}

bool IsListOperand(const PString& operand) { return !operand.empty() && operand[0] == '@'; }

PString Trimmed(const PString& line) {
  // The carriage return is in the set because lines are cut at the line feed: "  A.TXT\r" has
  // start 2 and end 6, which leaves 5 characters.
  size_t start = line.find_first_not_of(" \t\r");
  if (start == PString::npos) return {};
  size_t end = line.find_last_not_of(" \t\r");
  return line.substr(start, end - start + 1);
}

constexpr uint32_t kCopyBlockBytes = 61440;
constexpr uint8_t kArchiveBit = 0x20;

// The copy itself, its messages written into the open window; false with the
// target deleted again when anything failed after it was created.
bool CopyContents(const PString& source, const PString& target) {
  machine::DosServices& dos = Dos();
  // Tested before anything is opened, because creating the target would empty the source if they
  // were one file.
  if (SameFile(source, target)) {
    Report("Kopieren nicht möglich."_cp437.Str());
    return false;
  }
  auto in = dos.Open(source, machine::kOpenRead);
  if (!in.Ok()) {
    Report(source + " nicht gefunden.");
    return false;
  }
  auto attributes = dos.GetAttributes(source);
  auto stamp = dos.GetFileTime(in.value);
  // The end position is the file's length, used for the progress display; the second seek goes
  // back for reading.
  auto size = dos.Seek(in.value, 0, machine::SeekOrigin::kEnd);
  dos.Seek(in.value, 0, machine::SeekOrigin::kStart);
  // Asked before Create, which cuts an existing file to nothing.
  if (store::FileExists(target) &&
      !store::TextQuestion("Datei existiert bereits - überschreiben"_cp437, 'N')) {
    dos.Close(in.value);
    return false;
  }
  auto out = dos.Create(target);
  if (!out.Ok()) {
    dos.Close(in.value);
    Report("Fehler beim Schreiben von " + target + ".");
    return false;
  }
  void* block = nullptr;
  // Without memory the loop is skipped, and the new, empty target is deleted below.
  bool ok = store::TryGetMem(block, kCopyBlockBytes);
  uint32_t done = 0;
  bool full = false;
  while (ok) {
    // Called before each read, so it starts with 0 and also reports the full length before the
    // read that finds the end.
    if (store::ProgressHook)
      store::ProgressHook(static_cast<int32_t>(done), static_cast<int32_t>(size.value));
    auto got = dos.Read(in.value, block, kCopyBlockBytes);
    if (!got.Ok()) {
      ok = false;
      break;
    }
    if (got.value == 0) break;
    auto put = dos.Write(out.value, block, got.value);
    // DOS reports a full disk as success with fewer bytes written, so the count must be compared
    // as well.
    if (!put.Ok() || put.value < got.value) {
      full = true;
      ok = false;
      break;
    }
    done += got.value;
  }
  if (block) store::FreeMem(block);
  // Set after the last write, since writing gives the file a new time, and before Close, since it
  // needs the handle. The stamp has the date in its high word.
  if (ok && stamp.Ok())
    dos.SetFileTime(out.value, static_cast<uint16_t>(stamp.value >> 16),
                    static_cast<uint16_t>(stamp.value));
  // An error on closing means the data did not all reach the disk.
  if (dos.Close(out.value) != machine::kDosOk) ok = false;
  dos.Close(in.value);
  if (!ok) {
    // Both handles are closed by now, so DOS can delete the partial target.
    dos.Delete(target);
    if (full) Report("Laufwerk voll.");
    return false;
  }
  // Done last, by name: a read-only attribute set earlier would keep DOS from deleting a failed
  // copy.
  dos.SetAttributes(target,
                    static_cast<uint8_t>((attributes.Ok() ? attributes.value : 0) | kArchiveBit));
  return true;
}

}  // namespace

bool CopyFile(const PString& source, const PString& target) {
  // Full paths make the two names comparable and the message unambiguous.
  const PString from = store::ExpandPath(source);
  const PString to = store::ExpandPath(target);
  store::TextWindowSave window;
  store::OpenCenteredTextWindow(80, 4, "", "", window);
  store::WriteLn("Kopiere " + from + " auf " + to + "...");
  // The window must be open here, as the messages of CopyContents are written into it.
  bool ok = CopyContents(from, to);
  store::CloseTextWindow(window);
  return ok;
}

bool MarkedList::Open(const PString& fileName) {
  fileName_ = fileName;
  text_.clear();
  position_ = 0;
  active_ = false;
  // The state was reset first, so a failed open leaves an empty, inactive list and no file to
  // delete.
  auto opened = Dos().Open(fileName, machine::kOpenRead);
  if (!opened.Ok()) return false;
  char block[4096];
  for (;;) {
    auto got = Dos().Read(opened.value, block, sizeof block);
    // A read error ends the text like the end of the file; what was read until then is used.
    if (!got.Ok() || got.value == 0) break;
    text_.append(block, got.value);
  }
  Dos().Close(opened.value);
  active_ = true;
  return true;
}

// In "A.TXT\r\n\r\nB.TXT" the first call returns "A.TXT" and stops at position 7. The second skips
// the empty line, returns "B.TXT" and finishes the list.
PString MarkedList::Next() {
  PString path;
  while (path.empty() && position_ < text_.size()) {
    size_t end = text_.find('\n', position_);
    if (end == PString::npos) end = text_.size();
    path = Trimmed(text_.substr(position_, end - position_));
    position_ = end + 1;
  }
  // The list can turn inactive in the call that returns its last path, so callers must use the
  // path before they test Active(). After trailing empty lines the last path is empty, which they
  // must test too.
  if (position_ >= text_.size()) Finish();
  return path;
}

void MarkedList::Finish() {
  // Makes a second call harmless: the file is deleted once.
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
  // Runs after a "no" as well, because reading the list to its end is what deletes the list file.
  // A single file is never active and takes one pass.
  do {
    PString path = list.Active() ? list.Next() : operand;
    if (yes && !path.empty() && Dos().Delete(path) != machine::kDosOk)
      store::TextQuestion("Löschen nicht möglich!"_cp437.Str(), ' ');
  } while (list.Active());
}

}  // namespace ui

namespace ui {

void CopyFiles(const PString& operand) {
  MarkedList list;
  const bool isList = IsListOperand(operand);
  if (isList && !list.Open(operand.substr(1))) return;
  PString newName = isList ? PString() : NameOf(operand);
  // Edited as a copy, so that a cancelled question leaves the remembered directory alone.
  PString directory = TargetDirectory;

  store::TextWindowSave window;
  store::OpenCenteredTextWindow(80, 4, "", "", window);
  // The second label is drawn first so that both lines are visible while the name is typed.
  store::GotoXY(1, 2);
  store::Write(" Nach:");
  store::GotoXY(1, 1);
  store::Write(" Kopieren als: ");
  bool confirmed = true;
  if (isList) {
    store::Write("*.*");
  } else {
    confirmed = EditTextField("", kNewNameLength, newName, nullptr) && !newName.empty();
  }
  if (confirmed) {
    store::GotoXY(1, 2);
    confirmed =
        EditTextField(" Nach: ", static_cast<int>(kTargetDirectoryLength), directory, nullptr) &&
        !directory.empty();
  }
  store::CloseTextWindow(window);
  if (!confirmed) {
    // Nobody reads the list to its end now, so its file is deleted here.
    list.Discard();
    return;
  }
  // Kept with its separator, so that it can stand before a name when it is
  // offered again.
  TargetDirectory = WithSeparator(directory).substr(0, kTargetDirectoryLength);
  // Built from the directory as typed, since the remembered one is cut to 67 characters and may
  // lose its separator.
  const PString target = WithSeparator(directory);
  do {
    const PString path = list.Active() ? list.Next() : operand;
    // Listed files keep their own names. A copy that fails does not stop the ones after it.
    if (!path.empty()) CopyFile(path, target + (isList ? NameOf(path) : newName));
  } while (list.Active());
}

void RenameFile(const PString& source, const PString& target) {
  const PString from = store::ExpandPath(source);
  const PString to = store::ExpandPath(target);
  // Must come before the delete below, which would otherwise remove the source itself.
  if (SameFile(from, to)) return;
  uint16_t error = machine::kDosOk;
  if (store::FileExists(to)) {
    if (!store::TextQuestion("Datei existiert bereits - überschreiben"_cp437, 'N')) return;
    // DOS does not rename onto an existing name, so the old target has to go first.
    error = Dos().Delete(to);
  }
  if (error == machine::kDosOk) error = Dos().Rename(from, to);
  if (error == machine::kDosNotSameDevice || error == machine::kDosAccessDenied) {
    // The source goes only once its copy was written and closed whole.
    if (CopyFile(from, to)) error = Dos().Delete(from);
  }
  // After the fallback this is the result of deleting the source, or still the rename's error when
  // the copy failed.
  if (error != machine::kDosOk)
    store::TextQuestion("Fehler beim Umbenennen " + from + " in " + to, ' ');
}

void MoveFiles(const PString& operand) {
  store::TextWindowSave window;
  store::OpenCenteredTextWindow(80, 3, "", "", window);
  if (!IsListOperand(operand)) {
    const PString prompt = "Umbenennen/Verschieben zu ";
    PString target = TargetDirectory + NameOf(operand);
    // The field gets what the prompt and the two frame columns leave: 80 - 26 - 2 = 52 characters.
    const bool confirmed =
        EditTextField(prompt, 80 - static_cast<int>(prompt.size()) - 2, target, nullptr);
    store::CloseTextWindow(window);
    if (!confirmed || target.empty()) return;
    RenameFile(operand, target);
    // Taken from the full path, so that the next default does not depend on the current directory.
    TargetDirectory = DirectoryOf(store::ExpandPath(target)).substr(0, kTargetDirectoryLength);
    return;
  }
  const PString prompt = "Verschieben nach ";
  PString directory = TargetDirectory;
  const bool confirmed =
      EditTextField(prompt, 80 - static_cast<int>(prompt.size()) - 2, directory, nullptr);
  store::CloseTextWindow(window);
  if (!confirmed || directory.empty()) return;
  TargetDirectory = WithSeparator(directory).substr(0, kTargetDirectoryLength);
  MarkedList list;
  // Opened after the question, and read to the end by the loop, which also deletes the list file.
  if (!list.Open(operand.substr(1))) return;
  do {
    const PString path = list.Next();
    if (!path.empty()) RenameFile(path, TargetDirectory + NameOf(path));
  } while (list.Active());
}

}  // namespace ui
