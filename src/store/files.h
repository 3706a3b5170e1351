// Temporary files, file and directory tests, and the program's own
// directories.
#pragma once

#include <cstdint>

#include "store/pstring.h"

namespace store {

// Directory of the program file, a full path ending with "\" (at most 67
// characters), and the directory of the configuration files (at most 79).
extern PString ProgramDir;
extern PString ConfigDir;

// A fresh name "~" + seven digits + ".TMP" in the directory of TEMP (or TMP);
// the file is created, testSize zero bytes are written, and it is deleted
// again. A directory that is missing is created; when nothing works the
// five-line report goes to ShowLineHook and the program ends with exit
// code 1.
void MakeTempName(PString& name, uint32_t testSize);

bool FileExists(const PString& name);
bool IsDirectory(PString name);

// The full DOS path of a name (drive, directories from the root, "." and
// ".." resolved), in upper case.
PString ExpandPath(const PString& name);
// Splits a path into directory (ending with "\"), name and extension (with
// its dot).
void SplitPath(const PString& path, PString& directory, PString& name, PString& extension);
// "C:\BILDER" for the current directory of the current drive.
PString CurrentDirectory();

// Unit start-up: ProgramDir and ConfigDir.
void DirectoriesStartup();

}  // namespace store
