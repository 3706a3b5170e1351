/*
 * Draws framed windows over the text screen, restores what they covered, and builds questions and
 * a progress bar on top. OpenTextWindow records cells, cursor, attribute and window in the
 * caller's TextWindowSave; CloseTextWindow puts them back, so nested windows must be closed in
 * reverse order. AskText reads a typed line from the BIOS keyboard, whereas AskJN takes single
 * keys through ReadKeyHook. LoadAbortCheck uses the exchangeable AskHook to let Esc stop a running
 * load.
 */
#include "store/text_windows.h"

#include <algorithm>

#include "machine/cp437.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/services.h"

namespace store {

uint8_t TextWindowAttr = 0x1F;
// Optional callbacks; null means there is nothing to do.
void (*LeaveKeptGraphicsHook)() = nullptr;
void (*CloseImageListHook)() = nullptr;

namespace {

constexpr uint8_t kDoubleTopLeft = 0xC9, kDoubleTopRight = 0xBB, kDoubleBottomLeft = 0xC8,
                  kDoubleBottomRight = 0xBC, kDoubleHorizontal = 0xCD, kDoubleVertical = 0xBA;
constexpr uint8_t kLightShade = 0xB0, kFullBlock = 0xDB;

// Window-relative to screen: a window starting at column 10 with WhereX 3 gives 12.
void AbsoluteCursor(int& x, int& y) {
  TextRect w = CurrentWindow();
  x = w.x1 + WhereX() - 1;
  y = w.y1 + WhereY() - 1;
}

// GotoXY ignores targets outside the current window, so the right window must be set before this
// call.
void SetAbsoluteCursor(int x, int y) {
  TextRect w = CurrentWindow();
  GotoXY(x - w.x1 + 1, y - w.y1 + 1);
}

// Centres between the corner cells and cuts longer text to fit. For x1 = 10, x2 = 20 and 4
// characters, inner is 9 and the text starts at 13; the odd spare cell falls on the right.
void CentredInLine(int x1, int x2, int y, std::string_view text, uint8_t attribute) {
  int inner = x2 - x1 - 1;
  if (text.empty() || inner <= 0) return;
  int len = std::min<int>(static_cast<int>(text.size()), inner);
  int start = x1 + 1 + (inner - len) / 2;
  for (int i = 0; i < len; ++i) PutCell(start + i, y, static_cast<uint8_t>(text[i]), attribute);
}

struct TextProgressState {
  int x = 1, y = 1;  // screen coordinates of the first cell
  int cells = 0;
  int filled = 0;
};
// There is one bar at a time; the call with done = 0 fixes its place for the calls that follow.
TextProgressState progress;

// A line from the keyboard with echo and Backspace, as the run time's line
// input gives it; ends with Enter (echoed as a line end).
PString ReadLineFromKeyboard() {
  PString line;
  for (;;) {
    uint8_t c = BiosReadKey();
    if (c == 0) {
      BiosReadKey();  // an extended key has no place in the line
      continue;
    }
    if (c == 13) break;
    if (c == 8) {
      if (!line.empty()) {
        line.pop_back();
        // Step back, overwrite with a blank, step back again.
        Write("\b \b");
      }
      continue;
    }
    // Other control characters, Esc among them, are ignored, so only Enter ends the line.
    if (c < 32) continue;
    line += static_cast<char>(c);
    Write(std::string_view(reinterpret_cast<const char*>(&c), 1));
  }
  WriteLn();
  return line;
}

uint8_t UpperKey(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

}  // namespace

void OpenTextWindow(int x1, int y1, int x2, int y2, std::string_view title,
                    std::string_view bottomText, TextWindowSave& save) {
  // Everything is saved before Window, ClrScr and TextAttr below change it.
  AbsoluteCursor(save.cursorX, save.cursorY);
  save.attribute = TextAttr;
  save.windowBefore = CurrentWindow();
  x1 = std::max(x1, 1);
  y1 = std::max(y1, 1);
  x2 = std::min(x2, ScreenColumns());
  y2 = std::min(y2, ScreenRows());
  save.corners = {x1, y1, x2, y2};
  int width = x2 - x1 + 1;
  // A rectangle that is empty after clipping yields no cells, which tells CloseTextWindow to skip
  // the repainting.
  save.cells.assign(static_cast<size_t>(std::max(width, 0) * std::max(y2 - y1 + 1, 0)), 0);
  if (width < 2 || y2 - y1 < 1) return;
  for (int y = y1; y <= y2; ++y)
    ReadCells(x1, y, &save.cells[static_cast<size_t>((y - y1) * width)], width);

  // The window first covers the frame too, so that ClrScr fills the whole rectangle; it is
  // narrowed to the inside once the frame is drawn.
  Window(x1, y1, x2, y2);
  TextAttr = TextWindowAttr;
  ClrScr();
  uint8_t a = TextAttr;
  for (int x = x1 + 1; x < x2; ++x) {
    PutCell(x, y1, kDoubleHorizontal, a);
    PutCell(x, y2, kDoubleHorizontal, a);
  }
  for (int y = y1 + 1; y < y2; ++y) {
    PutCell(x1, y, kDoubleVertical, a);
    PutCell(x2, y, kDoubleVertical, a);
  }
  PutCell(x1, y1, kDoubleTopLeft, a);
  PutCell(x2, y1, kDoubleTopRight, a);
  PutCell(x1, y2, kDoubleBottomLeft, a);
  // Poked, not written, so that the bottom right cell does not scroll.
  PutCell(x2, y2, kDoubleBottomRight, a);
  CentredInLine(x1, x2, y1, title, a);
  CentredInLine(x1, x2, y2, bottomText, a);
  // An inside exists from 3 by 3 cells upward; smaller windows keep the outer rectangle.
  if (x2 - x1 >= 2 && y2 - y1 >= 2) Window(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  GotoXY(1, 1);
}

void OpenCenteredTextWindow(int width, int height, std::string_view title,
                            std::string_view bottomText, TextWindowSave& save) {
  // Centred for 80 by 25, whatever the real screen size. Width 40 gives columns 21 to 60, height 5
  // gives rows 11 to 15.
  int x1 = 41 - width / 2;
  int y1 = (25 - height) / 2 + 1;
  OpenTextWindow(x1, y1, x1 + width - 1, y1 + height - 1, title, bottomText, save);
}

void CloseTextWindow(const TextWindowSave& save) {
  const TextRect& c = save.corners;
  int width = c.x2 - c.x1 + 1;
  if (width > 0 && !save.cells.empty()) {
    for (int y = c.y1; y <= c.y2; ++y)
      PutCells(c.x1, y, &save.cells[static_cast<size_t>((y - c.y1) * width)], width);
  }
  const TextRect& w = save.windowBefore;
  // Window moves the cursor to its top left, so the saved position is set afterwards.
  Window(w.x1, w.y1, w.x2, w.y2);
  SetAbsoluteCursor(save.cursorX, save.cursorY);
  TextAttr = save.attribute;
}

// Starts a bar at the cursor with done = 0, then extends it up to the window's right edge. The bar
// only grows: a smaller done than before draws nothing.
void TextProgress(int32_t done, int32_t total) {
  if (done == 0) {
    AbsoluteCursor(progress.x, progress.y);
    progress.cells = CurrentWindow().x2 - progress.x + 1;
    progress.filled = 0;
    // The last cell is left out here and by the clamp below, so the bar ends one column short of
    // the edge.
    for (int i = 0; i < progress.cells - 1; ++i)
      PutCell(progress.x + i, progress.y, kLightShade, TextAttr);
    return;
  }
  if (total <= 0 || progress.cells <= 0) return;
  // 64 bits, because done * cells can exceed 32. With 20 cells, 50 of 100 gives 10 filled.
  int64_t upTo = static_cast<int64_t>(done) * progress.cells / total;
  int target = static_cast<int>(std::clamp<int64_t>(upTo, 0, progress.cells - 1));
  for (; progress.filled < target; ++progress.filled) {
    PutCell(progress.x + progress.filled, progress.y, kFullBlock, TextAttr);
  }
}

// Only the first letter of the line counts, in either case; an empty or other answer repeats the
// question.
bool AskText(std::string_view question) {
  for (;;) {
    Write(PString(question) + " (j/n)?");
    PString answer = UpperStr(ReadLineFromKeyboard());
    char c = answer.empty() ? 0 : answer[0];
    if (c == 'J' || c == 'Y') return true;
    if (c == 'N') return false;
  }
}

bool AskJN(std::string_view question, char defaultKey) {
  Write(PString(question) + " (j/n)?");
  uint8_t c;
  for (;;) {
    c = ReadKeyHook();
    if (c == 0) {
      // The second byte of an extended key is read and dropped, or its code could pass for a
      // letter.
      c = ReadKeyHook();
      continue;
    }
    // Enter stands for the default, which then goes through the same test; a default other than J,
    // Y or N leaves Enter without effect.
    if (c == 13) c = static_cast<uint8_t>(defaultKey);
    c = UpperKey(c);
    if (c == 'N' || c == 'J' || c == 'Y') break;
  }
  Write(std::string_view(reinterpret_cast<const char*>(&c), 1));
  return c != 'N';
}

// With a default of J, Y or N this asks; with another character it shows the text, waits for a key
// and returns true.
bool TextQuestion(std::string_view text, char defaultKey) {
  char d = static_cast<char>(UpperKey(static_cast<uint8_t>(defaultKey)));
  bool question = d == 'N' || d == 'J' || d == 'Y';
  int len = static_cast<int>(text.size());
  // Two columns wider than the text and its "(j/n)?" need, so that the
  // echoed answer does not wrap the window's only line away.
  int x1 = 38 - (len + 7) / 2 - 1;
  TextWindowSave save;
  // For 20 characters x1 is 24 and x2 is 55, leaving 30 columns inside. Blank, text, " (j/n)?" and
  // the echoed answer take 29, so the line does not wrap.
  OpenTextWindow(x1, 11, x1 + len + 11, 13, "", "", save);
  bool answer = true;
  if (question) {
    answer = AskJN(PString(" ") + PString(text), d);
  } else {
    Write(PString(" ") + PString(text));
    ReadKeyNonZero();
  }
  CloseTextWindow(save);
  return answer;
}

bool TextAsk(std::string_view question) {
  // Keys typed ahead must not answer the question.
  FlushKeys();
  // Has to run before the window is opened, since the window saves and draws text cells.
  if (LeaveKeptGraphicsHook) LeaveKeptGraphicsHook();
  int w = static_cast<int>(question.size()) / 2 + 3;
  TextWindowSave save;
  OpenTextWindow(37 - w, 11, 43 + w, 15, "", "", save);
  bool answer = AskText(PString(" ") + PString(question));
  CloseTextWindow(save);
  return answer;
}

bool LoadAbortCheck() {
  ReadKeyProc savedRead = ReadKeyHook;
  KeyPressedProc savedPressed = KeyPressedHook;
  // During the check keys come straight from the BIOS, whatever routines the hooks held; both are
  // put back before returning.
  ReadKeyHook = BiosReadKey;
  KeyPressedHook = BiosKeyPressed;
  int handle = -1;
  int32_t savedPosition = 0;
  if (AllocChannel(handle)) {
    PointChannelAtStore(handle);
    savedPosition = Channels[handle].ChannelPos();
    // With the position at the end, a store write made while the question is up would append
    // instead of overwriting rows already loaded. The old position returns below.
    Channels[handle].ChannelSeek(Channels[handle].ChannelSize());
  }
  bool abort = false;
  // 0x011B is Esc. The tests run left to right, so the key is examined only when one is waiting,
  // and the question appears only for Esc.
  if (KeyPressedHook() && PeekKeyCode() == 0x011B && AskHook("Prozess abbrechen"_cp437)) {
    LastErrorText = "Prozess abgebrochen"_cp437.Str();
    if (CloseImageListHook) CloseImageListHook();
    abort = true;
  }
  // Still -1 if no channel was obtained; then there is no position to restore.
  if (handle >= 0) {
    Channels[handle].ChannelSeek(savedPosition);
    FreeChannel(handle);
  }
  ReadKeyHook = savedRead;
  KeyPressedHook = savedPressed;
  return abort;
}

}  // namespace store
