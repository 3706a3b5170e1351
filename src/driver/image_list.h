// Image lists: a text file with one entry per line (an image name with
// options, as on the command line), read one entry after the other by the
// outer loop; a list may start again at its end (/R), and a list the file
// selector wrote for marked files is deleted when it is done.
#pragma once

#include "store/pstring.h"

namespace driver {

using store::PString;

// Opens the list named after the leading "@" and sets ListMode. A list
// that cannot be opened ends the program with exit code 1 after
// "Zugriff auf Listendatei <name> nicht möglich.".
void OpenImageList(const PString& name);
// The next entry without its leading and trailing blanks, skipping empty
// lines; empty when the list has none left. When the file is at its end
// afterwards, a repeated list starts again, and a temporary list is closed
// and deleted (ListMode and TempList cleared).
void NextListEntry(PString& entry);
// Closes the list and clears ListMode (the user stopped it).
void CloseImageList();
// The open list has no entry left.
bool ListAtEnd();
// Closes an open list and, with deleteIt, deletes the list file and clears
// TempList: the end of a run, or a stop of a temporary list.
void EndImageList(bool deleteIt);

}  // namespace driver
