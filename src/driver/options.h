// The viewer's start-up state and its command line.
#pragma once

#include <cstdint>
#include <string_view>

#include "store/pstring.h"

namespace driver {

using store::PString;

extern bool QuickStart;      // no logo, no memory screen, no selector loop
extern bool QuietStart;      // no banner and no progress bar in text mode
extern bool PrintOnLoad;     // print each image with the standard settings
extern bool SlideShow;       // show each image and go on after the wait
extern int32_t WaitSeconds;  // slide-show time; negative = wait for a key
extern int32_t WaitLeft;
extern int32_t WaitDeadline;  // time of day in 1/100 s
extern bool NoScale;
extern bool NoVesa;
extern bool RepeatList;
extern bool RunMacro;
extern PString MacroFileName;  // at most 79 characters
extern PString ImageName;
extern PString StartDir;
extern bool ListMode;
extern bool TempList;
extern bool FirstImage;
extern bool TitleShown;

constexpr size_t kMaxMacroFileName = 79;

// Reads the options of a command line (or of an image-list entry) into the
// flags above; the last plain token becomes name. Refused options and a
// missing macro file end the program.
void ParseCommandLine(std::string_view line, PString& name);

// The syntax text on standard output, then the end with exitCode.
[[noreturn]] void ShowSyntax(int exitCode);

// Puts every option flag back to its start value.
void ResetOptions();

}  // namespace driver
