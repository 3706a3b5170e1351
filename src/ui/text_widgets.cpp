/*
 * Runs the text-mode input loops. EditTextField edits a copy of the text and shows it through
 * FieldView, which scrolls it and sets the cursor; ChooseFromList moves a highlight through a
 * framed window. Both read from store::ReadKeyHook, where 0 announces an extended key whose scan
 * code needs a second read. PutCell takes screen coordinates while GotoXY counts from the window's
 * corner, so positions are converted between the two.
 */
#include "ui/text_widgets.h"

#include <algorithm>

#include "machine/cp437.h"
#include "store/keyboard.h"
#include "store/scan_codes.h"
#include "store/text_screen.h"
#include "store/text_windows.h"

namespace ui {

namespace {

namespace scan = store::scan;

constexpr uint8_t kEnter = store::chr::kEnter, kEsc = store::chr::kEsc,
                  kBackspace = store::chr::kBackspace, kRubout = 0x7F, kCtrlY = 0x19;

// The proposal's colours: grey on black becomes black on grey.
uint8_t InvertedAttribute(uint8_t a) {
  // 0x07 gives foreground 0 and background (120 & 0xF7) >> 4 = 7, together 0x70. The intensity bit
  // of the old foreground has no effect on the result.
  const uint8_t foreground = static_cast<uint8_t>(~a & 7);
  const uint8_t background = static_cast<uint8_t>(((127 - a) & 0xF7) >> 4);
  return static_cast<uint8_t>(background << 4 | foreground);
}

// The field on the screen: where it starts and how many cells it may use
// up to the window's right edge; text longer than that scrolls inside.
class FieldView {
 public:
  // Reads the cursor position, so the view must be created after the prompt has been written.
  FieldView(int maxLength) {
    const store::TextRect w = store::CurrentWindow();
    x_ = w.x1 + store::WhereX() - 1;
    y_ = w.y1 + store::WhereY() - 1;
    // One cell more than the maximum length lets the cursor stand behind a full text. With x_ =
    // 71, a window edge at 80 and maxLength 20, the smaller of 21 and 10 is taken.
    cells_ = std::max(1, std::min(maxLength + 1, w.x2 - x_ + 1));
  }

  void Show(const PString& text, int cursor, uint8_t attribute) {
    // Scrolls just far enough to keep the cursor visible: with 10 cells and offset 0, a cursor at
    // 12 gives offset 3 and stands in the last cell.
    if (cursor < offset_) offset_ = cursor;
    if (cursor - offset_ >= cells_) offset_ = cursor - cells_ + 1;
    for (int i = 0; i < cells_; ++i) {
      const int at = offset_ + i;
      const uint8_t c = at < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[at]) : ' ';
      // Cells behind the text become blanks in the normal colour, which also wipes what a longer
      // text left there.
      store::PutCell(x_ + i, y_, c,
                     at < static_cast<int>(text.size()) ? attribute : store::TextAttr);
    }
    const store::TextRect w = store::CurrentWindow();
    store::GotoXY(x_ + cursor - offset_ - w.x1 + 1, y_ - w.y1 + 1);
  }

 private:
  int x_ = 1, y_ = 1, cells_ = 1, offset_ = 0;
};

}  // namespace

bool EditTextField(const PString& prompt, int maxLength, PString& text, HelpProc help) {
  // At least 1, because maxLength - 1 is used as an index further down.
  maxLength = std::clamp(maxLength, 1, 255);
  store::Write(prompt);
  const PString original = text;
  // A longer text is cut for editing, but Esc still returns the whole original.
  PString edit = text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(maxLength)));
  FieldView view(maxLength);
  int cursor = static_cast<int>(edit.size());
  bool first = true;
  view.Show(edit, cursor, InvertedAttribute(store::TextAttr));

  for (;;) {
    uint8_t key = store::ReadKeyHook();
    const bool extended = key == 0;
    if (extended) key = store::ReadKeyHook();
    if (first) {
      first = false;
      // Only the first key can discard the proposal. Any plain key except Enter and Esc empties
      // it, Backspace included; extended keys other than Del, such as F1 or an arrow, keep it for
      // editing.
      const bool typed = !extended && key != kEnter && key != kEsc;
      if (typed || (extended && key == scan::kDel)) {
        edit.clear();
        cursor = 0;
      }
    }
    if (extended) {
      switch (key) {
        case scan::kHome:
          cursor = 0;
          break;
        case scan::kEnd:
          cursor = static_cast<int>(edit.size());
          break;
        case scan::kLeft:
          cursor = std::max(0, cursor - 1);
          break;
        case scan::kRight:
          cursor = std::min(static_cast<int>(edit.size()), cursor + 1);
          break;
        case scan::kDel:
          if (cursor < static_cast<int>(edit.size())) edit.erase(static_cast<size_t>(cursor), 1);
          break;
        case scan::kF1:
          if (help) help();
          break;
        default:
          break;
      }
    } else if (key == kEnter) {
      view.Show(edit, cursor, store::TextAttr);
      text = edit;
      return true;
    } else if (key == kEsc) {
      view.Show(edit, cursor, store::TextAttr);
      text = original;
      return false;
    } else if (key == kBackspace || key == kRubout) {
      if (cursor > 0) edit.erase(static_cast<size_t>(--cursor), 1);
    } else if (key == kCtrlY) {
      edit.clear();
      cursor = 0;
    } else if (key >= 0x20) {
      // The cursor never passes the end of the text, so a cursor at maxLength means the field is
      // full and the index is valid.
      if (cursor >= maxLength) {
        // Behind the end of a full field the last character gives way.
        edit[static_cast<size_t>(maxLength - 1)] = static_cast<char>(key);
      } else {
        edit.insert(edit.begin() + cursor, static_cast<char>(key));
        // Inserting into a full field pushes out the last character: "ABC" with limit 3, cursor 1
        // and X becomes "AXB" with the cursor at 2.
        if (static_cast<int>(edit.size()) > maxLength) edit.resize(static_cast<size_t>(maxLength));
        ++cursor;
      }
      if (maxLength == 1) {
        view.Show(edit, cursor, store::TextAttr);
        text = edit;
        return true;
      }
    }
    // Drawn in the normal colour after each key, so the inverted proposal lasts only until the
    // first one.
    view.Show(edit, cursor, store::TextAttr);
  }
}

void WaitAnyKey() { store::PressKeyText(); }

int ChooseFromList(const PString& title, const std::vector<PString>& entries, int lineSpacing,
                   int preselected) {
  const int n = static_cast<int>(entries.size());
  // An empty list returns 0, which is no entry's number, without opening a window.
  if (n == 0) return 0;
  const int s = std::clamp(lineSpacing, 0, 1);
  int longest = 0;
  for (const PString& e : entries) longest = std::max(longest, static_cast<int>(e.size()));
  const bool twoColumns = n > 20;
  // Empty spacing lines count as rows. 21 entries without spacing give 22 / 2 = 11 rows, so 11
  // entries stand on the left and 10 on the right.
  const int rowsPerColumn = twoColumns ? ((n - 1) * s + n + 1) / 2 : (n - 1) * s + n;
  const int width =
      std::max(static_cast<int>(title.size()), twoColumns ? 2 * longest + 2 : longest);
  const int w = width / 2;
  // Half the height, as w is half the width; the window extends by these to both sides of column
  // 40 and row 13.
  const int h = twoColumns ? ((n - 1) * s + n + 1) / 4 : ((n - 1) * s + n) / 2;

  store::TextWindowSave save;
  const int x1 = 40 - w - 2, y1 = 13 - h - 2;
  store::OpenTextWindow(x1, y1, 40 + w + 2, 13 + h + 2, title, {}, save);
  const bool mono = store::TextScreenSegment() == 0xB000;
  const uint8_t normal = store::TextAttr;
  // In colour the two halves of the attribute change places, 0x17 becoming 0x71; in mono the low
  // four bits are flipped.
  const uint8_t highlight = mono ? static_cast<uint8_t>(normal ^ 0x0F)
                                 : static_cast<uint8_t>((normal & 0x0F) << 4 | (normal >> 4));

  // Screen position of entry i (0-based).
  auto place = [&](int i, int& x, int& y) {
    const int line = i * (s + 1);
    const int column = line / rowsPerColumn;
    x = x1 + 2 + column * (longest + 2);
    y = y1 + 2 + line % rowsPerColumn;
  };
  auto draw = [&](int i, uint8_t attribute) {
    int x, y;
    place(i, x, y);
    const PString& e = entries[static_cast<size_t>(i)];
    for (int k = 0; k < longest; ++k)
      store::PutCell(x + k, y, k < static_cast<int>(e.size()) ? static_cast<uint8_t>(e[k]) : ' ',
                     attribute);
  };
  for (int i = 0; i < n; ++i) draw(i, normal);

  int current = std::clamp(preselected, 1, n) - 1;
  for (;;) {
    draw(current, highlight);
    int x, y;
    place(current, x, y);
    const store::TextRect win = store::CurrentWindow();
    store::GotoXY(x - win.x1 + 1, y - win.y1 + 1);
    uint8_t key = store::ReadKeyHook();
    const bool extended = key == 0;
    if (extended) key = store::ReadKeyHook();
    // The highlight is removed before the key is evaluated, because the loop draws it again at
    // whatever entry is then current.
    draw(current, normal);
    if (!extended) {
      if (key == kEnter) break;
      continue;
    }
    switch (key) {
      case scan::kUp:
      case scan::kLeft:
        // The arrows wrap round at both ends. Left and right step through the entries like up and
        // down and do not jump between columns.
        current = current == 0 ? n - 1 : current - 1;
        break;
      case scan::kDown:
      case scan::kRight:
        current = current == n - 1 ? 0 : current + 1;
        break;
      case scan::kHome:
        current = 0;
        break;
      case scan::kEnd:
        current = n - 1;
        break;
      default:
        break;
    }
  }
  store::CloseTextWindow(save);
  return current + 1;
}

}  // namespace ui
