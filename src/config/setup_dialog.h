// The set-up dialog in text mode: the adapter, which of its modes may be
// used (and the byte order of 24-bit modes), the printer, its port, the
// paper, the margins and the files sent before and after each print job;
// and the number field it edits the margins with.
#pragma once

#include <vector>

#include "store/pstring.h"
#include "ui/real48.h"

namespace config {

using store::PString;

// The names of the printer table (entry 0 "Kein Drucker"), given by the
// printing unit; unset, the list holds "Kein Drucker" alone.
extern std::vector<PString> (*PrinterNamesHook)();

// Shows the value with two decimals in a field of 10 characters and edits
// it; an unreadable number asks again. Esc writes the prompt followed by
// "Abbruch" and returns false (the value stays).
bool EditNumber(const PString& prompt, ui::Real48& value);

// Runs the dialog in its frame window and, unless it was left with Esc,
// writes the configuration file. A file that cannot be written ends the
// program with exit code 1.
void RunSetupDialog();

// F6 in the file selector: "Konfiguration ändern" (default J), then the
// dialog.
void ConfigureDialog();

}  // namespace config
