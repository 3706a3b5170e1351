// How the slide-show selector finds its images: a FOR set expanded by the
// command processor into the list file, a single existing file, or files
// picked one by one in the file selector, each with its wait time.
#pragma once

#include "store/pstring.h"

namespace selektor {

using store::PString;

// The file names the selector works with, from its own directory.
struct SelectorFiles {
  PString listFile;   // ...\AUTOQLL.LST
  PString batchFile;  // ...\AUTOQLL.BAT
  PString viewer;     // ...\quoll.exe, or ...\zebu.exe when that is missing
};
SelectorFiles MakeSelectorFiles();

// The image part of the batch line: a file name, or "@" + the list file.
bool ChooseImages(const SelectorFiles& files, PString& imageArg);
bool BuildListByFor(const PString& listFile, PString set);
bool ChooseInteractively(const PString& listFile, PString start);
// TEMP's directory + "~TMP" + four digits, a name no file has yet.
PString MakeForBatchName();

extern const char* const kDefaultMasks;

}  // namespace selektor
