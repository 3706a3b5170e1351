// File operations from the file selector: deleting, copying, renaming and
// moving one file or the list of marked files ("@" + the list file's name,
// one full path per line).
#pragma once

#include "store/pstring.h"

namespace ui {

using store::PString;

// The selector's list of marked files, read one path per call: blanks
// around a line are removed and empty lines skipped; once the end is
// reached the file is deleted and the list is no longer active.
class MarkedList {
 public:
  // False when the file cannot be read (the list stays inactive).
  bool Open(const PString& fileName);
  bool Active() const { return active_; }
  // The next path (empty when none is left).
  PString Next();
  // Ends the list early: the file is deleted.
  void Discard() { Finish(); }

 private:
  void Finish();

  PString fileName_;
  PString text_;
  size_t position_ = 0;
  bool active_ = false;
};

// The directory last used as the target of a copy or move (at most 67
// characters), offered again the next time; empty at start.
extern PString TargetDirectory;

// F2: "<text> löschen" (default N), then every file of the operand.
void DeleteFiles(const PString& operand);
// F3: asks for the new name (one file) and the target directory, then
// copies the file or every file of the list there.
void CopyFiles(const PString& operand);
// F4: asks for the new name of one file, or the directory to move the
// listed files to, and renames each.
void MoveFiles(const PString& operand);

// Copies source to target in a window that reports what it does; the
// target gets the source's date, time and attributes plus the archive bit.
// A copy onto the file itself, by whatever spelling, is refused; a copy
// that fails on the way deletes only its own partial target, never the
// source. A failure's message waits for a key.
bool CopyFile(const PString& source, const PString& target);
// Renames or moves source to target, asking before it replaces a file;
// where DOS cannot rename (another drive, access denied) the file is
// copied and the source deleted only once the copy is complete. A target
// that is the source itself by another spelling is left alone.
void RenameFile(const PString& source, const PString& target);

}  // namespace ui
