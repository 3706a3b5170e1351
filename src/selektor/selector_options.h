// What the slide-show selector gathers before it writes its batch file: the
// options of its command line, the page list, and the small dialogs that
// ask for a wait time, a number of copies or a yes/no choice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/pstring.h"

namespace selektor {

using store::PString;

struct SelectorOptions {
  PString ImageArg;
  char Mode = ' ';  // 'P' print, 'W' show with a wait, 'Q' quick start
  bool Quiet = false;
  PString PrintArg;
  int32_t Copies = 1;
  PString PageText;
  uint32_t PageMask = 0xFFFFFFFFu;  // pages 1-32 as bits 0-31
  int32_t WaitTime = -2;            // -1 until a key, -2 not asked yet
  bool RepeatShow = false;
  bool InvertFlag = false;
  bool NoAutoScale = false;
  PString CommentText;
};

extern SelectorOptions Options;

// The parameters 1..n of the command line, as DOS gives them.
const std::vector<std::string>& Parameters();

bool IsOption(const PString& parameter);
// A whole number in the text as a whole (optional sign, digits, 32 bits).
bool ParseWholeNumber(const PString& text, int32_t& value);

// Pages "1,3:5"-style into a mask; an empty text means all pages. False
// with LastErrorText set when the list is out of range or malformed.
bool ParsePageList(const PString& text, uint32_t& mask);
// The first valid -S parameter gives PageText and PageMask.
void TakePageList();

// The option table; then, when none of -P, -Q, -W was given, the output
// choice and its follow-up questions. False when the user cancelled.
bool ParseSelectorOptions();

bool EditWholeNumber(const PString& prompt, int32_t& value);
bool AskWaitTime(int32_t& seconds);
bool AskCopies(int32_t& copies);
// 0 for "Nein", 1 for "Ja"; defaultAnswer likewise.
int ChooseNeinJa(const PString& question, int defaultAnswer);

}  // namespace selektor
