// Text-mode windows, the progress bar and the questions used before
// graphics mode is set.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "store/pstring.h"
#include "store/text_screen.h"

namespace store {

// Colours of new text windows: white on blue at start; the set-up dialog
// and the file selector switch them.
extern uint8_t TextWindowAttr;

struct TextWindowSave {
  int cursorX = 1, cursorY = 1;  // screen coordinates
  uint8_t attribute = 7;
  TextRect windowBefore;
  TextRect corners;
  std::vector<uint16_t> cells;
};

void OpenTextWindow(int x1, int y1, int x2, int y2, std::string_view title,
                    std::string_view bottomText, TextWindowSave& save);
void OpenCenteredTextWindow(int width, int height, std::string_view title,
                            std::string_view bottomText, TextWindowSave& save);
void CloseTextWindow(const TextWindowSave& save);

// The text-mode progress bar: done = 0 lays out "░" from the cursor to the
// window's right edge, later calls fill "█" up to done / total.
void TextProgress(int32_t done, int32_t total);

// question + " (j/n)?", then a line from the keyboard until it starts with
// J, Y or N; true for J and Y.
bool AskText(std::string_view question);
// question + " (j/n)?", then keys until N, J or Y (Enter = defaultKey);
// echoes the key; true unless N.
bool AskJN(std::string_view question, char defaultKey);
// A small window with the text: a J/N question when defaultKey is N, J or
// Y, otherwise a notice that waits for any key (then true).
bool TextQuestion(std::string_view text, char defaultKey);
// The text-mode question hook.
bool TextAsk(std::string_view question);

// The abort hook while an image loads in text mode: Esc at the head of the
// keyboard buffer asks "Prozess abbrechen"; yes gives "Prozess abgebrochen".
bool LoadAbortCheck();

// Set by the display while it keeps a graphics mode between slide-show
// images: brings the text screen back before a text question.
extern void (*LeaveKeptGraphicsHook)();
// Set by the image lists: closes an open list when a load is aborted.
extern void (*CloseImageListHook)();

}  // namespace store
