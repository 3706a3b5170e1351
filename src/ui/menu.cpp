/*
 * Draws text menus on the graphics screen and runs them by keyboard and mouse, from a bare menu up
 * to question dialogs. RunMenu is the core: it takes the menu's top-left corner from the pen, so
 * callers must move the pen there first. PopupMenu and ChoiceDialog wrap it in a window, and the
 * two Ask functions build on ChoiceDialog. Drawing and mouse hits share the same geometry helpers,
 * which keeps the clickable fields where the items appear. An item's hot letter stands in angle
 * brackets within its text.
 */
#include "ui/menu.h"

#include <algorithm>
#include <vector>

#include "display/draw_pixel.h"
#include "display/draw_shape.h"
#include "display/draw_state.h"
#include "display/screen_state.h"
#include "display/text_draw.h"
#include "store/channels.h"
#include "store/keyboard.h"
#include "store/scan_codes.h"
#include "store/services.h"
#include "ui/dialog.h"
#include "ui/menu_pointer.h"

namespace ui {
namespace {

namespace scan = store::scan;

int ItemLength(const PString& item) { return static_cast<int>(ItemDisplayText(item).size()); }

// The top-left corner of item i's text in a menu box at (left, top).
void ItemOrigin(bool vertical, const PString* items, int i, int left, int top, int& x, int& y) {
  if (vertical) {
    x = left + 5;
    // Items are one and a half character heights apart: with 16-pixel characters, item 2 starts at
    // top + 5 + 48.
    y = top + 5 + i * (CharHeight() * 3 / 2);
    return;
  }
  int chars = 0;
  // The raw length counts the angle brackets, which are not drawn, and so leaves a gap of two
  // characters: "<J>a" shows two characters but advances by four.
  for (int j = 0; j < i; ++j) chars += static_cast<int>(items[j].size());
  x = left + 5 + CharWidth() * chars;
  y = top + 5;
}

// The field an item is highlighted on.
void ItemField(bool vertical, const PString* items, int itemWidth, int i, int left, int top,
               int& x1, int& y1, int& x2, int& y2) {
  int x, y;
  ItemOrigin(vertical, items, i, left, top, x, y);
  x1 = x - 3;
  y1 = y - 2;
  y2 = y + CharHeight() + 1;
  // Vertical fields share one width. With itemWidth 22 and 8-pixel characters the field spans left
  // + 2 to left + 159, two pixels inside the box that MenuBox computes, left to left + 161.
  x2 = vertical ? left + CharWidth() * (itemWidth - 3) + 10 - 1 - 2
                : x + CharWidth() * ItemLength(items[i]) + 2;
}

// Two colours have no grey for a disabled item: every other pixel of its
// text goes back to the body colour, so that it shows dotted.
void Stipple(int x1, int y1, int x2, int y2) {
  UseDialogColour(DialogColour::kBody);
  const display::RgbColour body = display::GetRgbColour();
  for (int y = y1; y <= y2; ++y)
    for (int x = x1 + (y & 1); x <= x2; x += 2) display::PutPixelRgb(x, y, body);
}

void DrawItem(bool vertical, const PString* items, int itemWidth, int i, bool selected,
              bool enabled, int left, int top) {
  MenuPointerHide();
  int x1, y1, x2, y2;
  ItemField(vertical, items, itemWidth, i, left, top, x1, y1, x2, y2);
  UseDialogColour(DialogColour::kBody);
  // Clearing the field first removes the frame and shifted text of a selected item, so the same
  // call can draw either state over the other.
  display::Bar(x1, y1, x2 + 1, y2 + 1);
  int x, y;
  ItemOrigin(vertical, items, i, left, top, x, y);
  const bool mono = display::Screen.screenBits == 1;
  if (selected) {
    if (mono) {
      UseDialogColour(DialogColour::kText);
      display::Rectangle(x1, y1, x2, y2);
    } else {
      // Dark upper and left edges with light lower and right ones make the field look pressed in;
      // the text moves one pixel down and right to match.
      UseDialogColour(DialogColour::kDark);
      display::Line(x1, y1, x2, y1);
      display::Line(x1, y1, x1, y2);
      UseDialogColour(DialogColour::kLight);
      display::Line(x2, y1, x2, y2);
      display::Line(x1, y2, x2, y2);
      ++x;
      ++y;
    }
  }
  UseDialogColour(enabled || mono ? DialogColour::kText : DialogColour::kDark);
  const PString text = ItemDisplayText(items[i]);
  display::OutTextXY(x, y, text);
  const size_t open = items[i].find('<');
  if (open != PString::npos && open + 1 < items[i].size()) {
    // The hot letter takes the place of the removed bracket, so its index in the shown text equals
    // open: in "Sc<h>ärfen (stark)" open is 2, and character 2 of the shown text is the h.
    const int ux = x + display::TextWidth(std::string_view(text).substr(0, open));
    const int uw = display::TextWidth(std::string_view(text).substr(open, 1));
    display::Line(ux, y + CharHeight(), ux + uw - 1, y + CharHeight());
  }
  // Must come after the text is drawn, since it works by overwriting pixels of it.
  if (mono && !enabled) Stipple(x, y, x + display::TextWidth(text) - 1, y + CharHeight());
  MenuPointerShow();
}

// Finds the next enabled item in the given direction, wrapping at the ends. Adding count keeps the
// remainder from going negative: from 0 backwards among 9 items gives 8. The last of the count
// tries is from itself, which is also returned when nothing is enabled.
int Step(int from, int direction, int count, const uint8_t* enabled) {
  int s = from;
  for (int n = 0; n < count; ++n) {
    s = (s + direction + count) % count;
    if (enabled[s]) return s;
  }
  return from;
}

}  // namespace

PString ItemDisplayText(std::string_view item) {
  PString out;
  for (char c : item)
    if (c != '<' && c != '>') out.push_back(c);
  return out;
}

char ItemHotLetter(std::string_view item) {
  const size_t open = item.find('<');
  // Yields 0 when there is no opening bracket or nothing follows it; RunMenu takes 0 as having no
  // hot letter.
  return open != std::string_view::npos && open + 1 < item.size() ? item[open + 1] : 0;
}

bool MenuBox(bool vertical, int count, int itemWidth, const PString* items, int& x, int& y, int& x2,
             int& y2) {
  int width, height;
  if (vertical) {
    width = CharWidth() * (itemWidth - 3) + 10;
    // The last item needs no gap below it, so half a character is taken off: 9 items of 16 pixels
    // need 216 - 8 + 10 = 218.
    height = count * (CharHeight() * 3 / 2) - CharHeight() / 2 + 10;
  } else {
    int chars = 0;
    for (int i = 0; i < count; ++i) chars += static_cast<int>(items[i].size());
    width = CharWidth() * chars + 10;
    height = CharHeight() * 3 / 2 + 10;
  }
  while (x + width > ScreenWidth() && x > 0) --x;
  while (y + height > ScreenHeight() && y > 0) --y;
  x2 = x + width - 1;
  y2 = y + height - 1;
  // x and y have been moved left and up as far as 0 to make room, so false means that the box is
  // larger than the screen.
  return x2 < ScreenWidth() && y2 < ScreenHeight();
}

// Returns -1 for a point between two fields as well as outside the menu; disabled items are still
// reported, and the caller must test them.
int MenuItemAt(bool vertical, int count, const PString* items, int itemWidth, int left, int top,
               int x, int y) {
  for (int i = 0; i < count; ++i) {
    int x1, y1, x2, y2;
    ItemField(vertical, items, itemWidth, i, left, top, x1, y1, x2, y2);
    if (x >= x1 && x <= x2 && y >= y1 && y <= y2) return i;
  }
  return -1;
}

int16_t RunMenu(int flags, bool vertical, int count, const uint8_t* enabled, const PString* items,
                int itemWidth, int& selection) {
  if (count <= 0) return kMenuEsc;
  const int left = display::Drawing.x, top = display::Drawing.y;
  if (selection < 0 || selection >= count) selection = 0;
  if (!enabled[selection]) {
    // Step returns its starting point when it finds nothing, hence the second test of enabled.
    const int next = Step(selection, 1, count, enabled);
    if (!enabled[next]) return kMenuEsc;  // nothing can be chosen
    selection = next;
  }
  auto draw = [&](int i, bool selected) {
    DrawItem(vertical, items, itemWidth, i, selected, enabled[i] != 0, left, top);
  };
  // The selected item is left out because it is drawn once its final position is known. Without
  // kMenuDrawAll the other items must still be on the screen from an earlier call.
  if (flags & kMenuDrawAll)
    for (int i = 0; i < count; ++i)
      if (i != selection) draw(i, false);
  const uint8_t previousKey = vertical ? scan::kUp : scan::kLeft;
  const uint8_t nextKey = vertical ? scan::kDown : scan::kRight;
  auto moveTo = [&](int to) {
    if (to == selection) return;
    draw(selection, false);
    selection = to;
    draw(selection, true);
  };

  const bool interactive = (flags & kMenuInteractive) != 0;
  const bool pointer = interactive && MenuPointerOn(kArrowPointer, 8, 100, 0);
  switch (flags & 0x13) {
    case kMenuSelectPrevious:
      draw(selection, false);
      selection = Step(selection, -1, count, enabled);
      break;
    case kMenuSelectNext:
      draw(selection, false);
      selection = Step(selection, 1, count, enabled);
      break;
    case kMenuSelectUnderMouse:
      if (pointer) {
        int mx, my;
        MenuPointerPoll(mx, my);
        const int at = MenuItemAt(vertical, count, items, itemWidth, left, top, mx, my);
        if (at >= 0 && enabled[at]) {
          draw(selection, false);
          selection = at;
        }
      }
      break;
    default:
      break;
  }
  draw(selection, true);
  // A call without kMenuInteractive just updates the picture and the selection.
  if (!interactive) return kMenuEnter;

  int16_t result = 0;
  while (result == 0) {
    store::TrimKeyBuffer();
    uint16_t buttons = 0;
    int mx = -1, my = -1;
    // Waits for a key or a button while the pointer is on. Without a pointer the loop is skipped
    // and ReadKeyHook below does the waiting.
    while (pointer && !store::KeyPressedHook()) {
      buttons = MenuPointerPoll(mx, my);
      if (buttons != 0) break;
      store::WaitIdle();
    }
    if (buttons != 0) {
      // Waits for the release, and the position at that moment decides, so the mouse can still be
      // dragged to another item or off the menu.
      while (MenuPointerPoll(mx, my) != 0) {
      }
      if (buttons & 2) {
        result = kMenuEsc;
      } else {
        const int at = MenuItemAt(vertical, count, items, itemWidth, left, top, mx, my);
        if (at >= 0 && enabled[at]) {
          moveTo(at);
          result = kMenuEnter;
        } else {
          result = kMenuClickOutside;
        }
      }
      break;
    }
    const uint8_t c = store::ReadKeyHook();
    // An extended key arrives as two reads, a 0 and then its scan code; both must be taken, or the
    // code would pass for a character.
    if (c == 0) {
      const uint8_t scan = store::ReadKeyHook();
      if (scan == previousKey) {
        moveTo(Step(selection, -1, count, enabled));
      } else if (scan == nextKey) {
        moveTo(Step(selection, 1, count, enabled));
      } else {
        // Shifting the scan code into the high byte keeps it apart from characters, which stay
        // below 256: F2, code 60, is returned as 15360.
        result = static_cast<int16_t>(scan * 256);
      }
      continue;
    }
    if (c == 13 || c == 27) {
      result = c;
      break;
    }
    const char up = store::UpCase(static_cast<char>(c));
    for (int i = 0; i < count; ++i) {
      const char hot = ItemHotLetter(items[i]);
      // Case is ignored and the first enabled match wins. The letter chooses the item at once,
      // without Enter.
      if (enabled[i] && hot != 0 && store::UpCase(hot) == up) {
        moveTo(i);
        result = kMenuEnter;
        break;
      }
    }
    if (result == 0) result = c;
  }
  if (pointer) MenuPointerOff();
  return result;
}

int16_t PopupMenu(int flags, bool vertical, int count, const uint8_t* enabled, const PString* items,
                  int itemWidth, int& selection, int channel) {
  int x = display::Drawing.x, y = display::Drawing.y, x2, y2;
  if (!MenuBox(vertical, count, itemWidth, items, x, y, x2, y2)) return kMenuEsc;
  DialogSave save;
  DrawWindow(save, "", x, y, x2, y2, true, channel);
  // The box corners are screen coordinates, so the viewport must be the whole screen before the
  // pen is set for RunMenu.
  display::SetViewPort(0, 0, ScreenWidth() - 1, ScreenHeight() - 1, true);
  display::MoveTo(x, y);
  const int16_t result = RunMenu(flags, vertical, count, enabled, items, itemWidth, selection);
  CloseDialog(save);
  return result;
}

bool ChoiceDialog(std::string_view title, std::string_view prompt, bool vertical, int count,
                  const uint8_t* enabled, const PString* items, int itemWidth, int& selection,
                  int channel) {
  int width = itemWidth;
  if (!vertical) {
    width = 0;
    for (int i = 0; i < count; ++i) width += static_cast<int>(items[i].size());
  }
  width = std::max<int>(width, static_cast<int>(prompt.size()) + 2);
  const int lines = vertical ? count : 1;
  // Items stand further apart than text lines, so each counts as six fifths of a row: 9 items give
  // 55 / 5 + 1 = 12 rows, and a single line with a prompt gives 1 + 1 + 1 = 3.
  const int rows = (lines * 6 + 1) / 5 + 1 + (prompt.empty() ? 0 : 1);
  DialogSave save;
  OpenDialog(save, title, width, rows, true, channel);
  const display::Viewport v = display::GetViewSettings();
  int y = display::Drawing.y;
  if (!prompt.empty()) {
    UseDialogColour(DialogColour::kText);
    display::OutTextXY((v.x1 + v.x2 + 1 - display::TextWidth(prompt)) / 2, y, prompt);
    y += LineHeight();
  }
  int x = v.x1, bx2, by2;
  int boxTop = y - 3;
  MenuBox(vertical, count, itemWidth, items, x, boxTop, bx2, by2);
  const int boxWidth = bx2 - x + 1;
  // MenuBox was needed for the width; the box is now centred, starting at most two pixels left of
  // the client area. A client area from 100 to 299 puts a box 162 wide at 119.
  x = std::max<int>(v.x1 - 2, (v.x1 + v.x2 + 1 - boxWidth) / 2);
  display::SetViewPort(0, 0, ScreenWidth() - 1, ScreenHeight() - 1, true);
  int flags = kMenuInteractive | kMenuDrawAll;
  bool chosen = false;
  for (;;) {
    display::MoveTo(x, boxTop);
    const int16_t r = RunMenu(flags, vertical, count, enabled, items, itemWidth, selection);
    if (r == kMenuEnter) {
      chosen = true;
      break;
    }
    if (r == kMenuEsc) break;
    // RunMenu handles the arrows along the menu itself and returns those across it. They are
    // turned into a previous or next step on the following round, while other keys and outside
    // clicks just run the menu again.
    const int16_t back = vertical ? scan::kLeft * 256 : scan::kUp * 256;
    const int16_t forward = vertical ? scan::kRight * 256 : scan::kDown * 256;
    flags = kMenuInteractive;
    if (r == back) flags |= kMenuSelectPrevious;
    if (r == forward) flags |= kMenuSelectNext;
  }
  CloseDialog(save);
  return chosen;
}

bool AskYesNo(std::string_view question, bool& answer, int channel) {
  static const PString items[2] = {"<J>a", "<N>ein"};
  static const uint8_t enabled[2] = {1, 1};
  // The incoming answer sets the preselected item; after Esc it is left unchanged and the function
  // returns false.
  int selection = answer ? 0 : 1;
  PString prompt(question);
  prompt += '?';
  if (!ChoiceDialog("", prompt, false, 2, enabled, items, 7, selection, channel)) return false;
  answer = selection == 0;
  return true;
}

bool AskUntilAnswered(std::string_view question) {
  // Drops keys typed before the question appeared, so that they cannot answer it.
  store::FlushKeys();
  const store::ReadKeyProc read = store::ReadKeyHook;
  const store::KeyPressedProc pressed = store::KeyPressedHook;
  // The question reads the keyboard through the BIOS routines whatever hooks are installed. The
  // saved hooks must be put back before returning.
  store::ReadKeyHook = store::BiosReadKey;
  store::KeyPressedHook = store::BiosKeyPressed;
  bool answer = false;
  // Esc only brings the question up again, each time with "Nein" preselected.
  while (!AskYesNo(question, answer, store::ImageChannel)) {
  }
  store::ReadKeyHook = read;
  store::KeyPressedHook = pressed;
  return answer;
}

}  // namespace ui
