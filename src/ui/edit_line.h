// One-line input on the graphics screen: the line editor with its blinking
// cursor, text, integer and real fields, and the question for a file name.
#pragma once

#include <cstdint>
#include <string_view>

#include "store/pstring.h"
#include "ui/real48.h"

namespace ui {

using store::PString;

// True for the characters a field takes: "(", ")", "-", ".", digits, ":",
// letters, "\", "_" and "~" (in either case).
bool FieldAccepts(char c);

// maxLength is the longest text; the field shows up to visibleLength
// characters of it (0: maxLength), no more than the viewport has room for,
// and scrolls when the text is longer, marking hidden text at either end.
void EditLine(int x, int y, std::string_view prompt, int maxLength, PString& text, bool& cancelled,
              int visibleLength = 0);
void InputText(std::string_view prompt, int maxLength, PString& text, bool& cancelled,
               int visibleLength = 0);
void InputLong(std::string_view prompt, int32_t& value, bool& cancelled);
void InputWord(std::string_view prompt, uint16_t& value, bool& cancelled);
void InputReal(std::string_view prompt, Real48& value, bool& cancelled);
// Directory and file name asked one after the other; for writing an
// existing file must be confirmed, for reading it must exist. False after
// Esc. name holds at most 79 characters.
bool AskFileName(PString& name, bool forWriting, int channel);

}  // namespace ui
