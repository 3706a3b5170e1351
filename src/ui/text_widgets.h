// Text-mode widgets shared by the file operations, the set-up dialog and
// the slide-show selector: the line editor, the key wait, and a framed list
// to choose one entry from.
#pragma once

#include <vector>

#include "store/pstring.h"

namespace ui {

using store::PString;

using HelpProc = void (*)();

// Writes the prompt at the cursor and edits text (at most maxLength
// characters) behind it, first shown inverted as a proposal: the first key
// that types a character (or Del) replaces the proposal, cursor keys edit
// it. Enter ends with true, Esc with false (the text as it was). A field of
// maximum length 1 also ends as soon as it holds a character. F1 calls help.
bool EditTextField(const PString& prompt, int maxLength, PString& text, HelpProc help);

// "Weiter mit beliebiger Taste..." and a key (an extended key counts once).
void WaitAnyKey();

// A framed window centred on the screen listing the entries (one column up
// to 20, otherwise two), lineSpacing (0 or 1) empty lines between them; the
// cursor keys move the highlight from the preselected entry (1-based), Enter
// returns the chosen entry's number. There is no cancel.
int ChooseFromList(const PString& title, const std::vector<PString>& entries, int lineSpacing,
                   int preselected);

}  // namespace ui
