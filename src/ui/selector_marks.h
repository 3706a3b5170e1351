// The marked files of the file selector: a temporary list file (a name from
// MakeTempName) with one full path per line, and the number of its lines.
#pragma once

#include <cstdint>
#include <vector>

#include "store/pstring.h"

namespace ui {

using store::PString;

class MarkList {
 public:
  // The list file's name; empty while no file is marked.
  const PString& FileName() const { return fileName_; }
  int32_t Count() const { return count_; }

  // Appends path as a line, creating the list file first when needed.
  // False with LastErrorText when DOS refuses.
  bool Add(const PString& path);
  // Rewrites the list without path's line (deleting the file when no line
  // is left). False with LastErrorText when DOS refuses.
  bool Remove(const PString& path);
  // The lines of the list file.
  std::vector<PString> Lines() const;
  // Deletes the list file and forgets it.
  void Delete();
  // Forgets the list file without deleting it: its caller owns it now.
  void Release();
  // Forgets the count only (the list file stays).
  void ClearCount() { count_ = 0; }

 private:
  PString fileName_;
  int32_t count_ = 0;
};

// The lines of a text file, CR LF or LF ended; a last line without a line
// end counts too. False with LastErrorText when the file cannot be read.
bool ReadTextLines(const PString& fileName, std::vector<PString>& lines);

}  // namespace ui
