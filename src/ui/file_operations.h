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

 private:
  void Finish();

  PString fileName_;
  PString text_;
  size_t position_ = 0;
  bool active_ = false;
};

// F2: "<text> löschen" (default N), then every file of the operand.
void DeleteFiles(const PString& operand);

// Copies source to target in a window that reports what it does; the
// target gets the source's date, time and attributes plus the archive bit.
// A copy onto the file itself is refused; a copy that fails on the way
// deletes only its own partial target, never the source.
bool CopyFile(const PString& source, const PString& target);

}  // namespace ui
