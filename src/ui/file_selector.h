// The text-mode file selector: a framed window listing the drives, the
// subdirectories and the files of a directory that match one or more
// masks, with a highlight bar, first-letter jumps, changes of directory and
// drive, marks for several files (kept in a temporary list file), a help
// box and a key handler of the caller for the keys it does not use itself.
#pragma once

#include <cstdint>

#include "store/pstring.h"

namespace ui {

using store::PString;

// Called with the highlighted entry's full path (a drive: its name alone),
// or "@" + the list file when files are marked, and the key: a character,
// or the scan code of an extended key (F2 = '<', F3 = '=', F4 = '>', F6 =
// '@'), extended telling which. The handler may use the screen freely.
using SelectorKeyHandler = void (*)(const PString& name, uint8_t& key, bool extended);

struct SelectorParams {
  // A directory and masks, e.g. "C:\BILDER\*.TIF,*.PCX" (at most 13 masks).
  PString spec;
  bool multiSelect = false;  // the space bar marks files
  char sortKey = 'N';        // N name, E extension, S size, T date, U or blank unsorted
  bool hidden = false;       // hidden and system entries too
  int x1 = 45, y1 = 1, x2 = 80, y2 = 24;  // widened to at least 35 x 7
  SelectorKeyHandler keyHandler = nullptr;
};

// result: a full path, "@" + the list file's name when files were marked,
// or empty (Esc, nothing found). A spec naming an existing ordinary file is
// returned at once, unless it is the name returned last time: then the
// result is empty and the remembered name is forgotten.
void SelectFile(PString& result, const SelectorParams& params);

// Kept between calls: the name returned last time (at most 79 characters)
// and the highlight of the last selection; the next call highlights the
// entry after it. 32767 puts the highlight on the first file.
constexpr int16_t kForgetHighlight = 32767;
extern PString RememberedName;
extern int16_t LastHighlight;
// Set by the configuration when it found no configuration file: the first
// selector shows its help box at once.
extern bool ShowHelpOnFirstOpen;

// Unit start-up: nothing remembered yet.
void FileSelectorStartup();

}  // namespace ui
