// Help text in a dialog window: lines of a key label and its description,
// and the help window of the colour correction keys, which the view and
// the correction dialog both show.
#pragma once

#include <cstddef>

#include "store/pstring.h"

namespace ui {

struct HelpLine {
  store::PString label;
  store::PString text;
};

// Writes the lines from the pen down: each label at the left of the client
// area (white on colour screens, in the text colour on 1-bit ones), its
// description labelColumns characters further right. An empty label
// continues the line before; an empty pair is an empty line. The pen ends
// below the last line.
void WriteHelpLines(const HelpLine* lines, size_t count, int labelColumns);

// "Hilfestellung zur Farbanpassung": waits for one key, then closes.
void ShowColourHelp();

}  // namespace ui
