/*
 * Lets the user pick a file, or mark several, in a text window that lists drives, directories and
 * matching files. SelectFile answers directly when the given spec names an ordinary file;
 * otherwise it runs a Selector, which opens the window, reads the directory and handles keys until
 * a handler returns false. ReadDirectory is the common path for the first display, a change of
 * directory and the return from the caller's key handler. Marks are kept as full paths outside the
 * list, so they survive a reread. LastHighlight and RememberedName carry state from one call to
 * the next.
 */
#include "ui/file_selector.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/files.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/scan_codes.h"
#include "store/services.h"
#include "store/text_screen.h"
#include "store/text_windows.h"
#include "ui/file_list.h"
#include "ui/selector_marks.h"

namespace ui {

// The last name handed out, by which SelectFile recognises the same file name given again.
PString RememberedName;
// One less than the index to highlight, as ReadDirectory adds 1. Run stores the highlight itself,
// so the next selector starts one entry further; CallHandler stores one less and comes back to the
// same entry.
int16_t LastHighlight = kForgetHighlight;
bool ShowHelpOnFirstOpen = false;

void FileSelectorStartup() {
  RememberedName.clear();
  LastHighlight = kForgetHighlight;
}

namespace {

constexpr auto kHelpParentLine = "Eine Verzeichnisebene höher mit [-],"_cp437;

constexpr uint8_t kSelectorAttr = 0x07;
constexpr uint8_t kHighlightAttr = 0x70;
constexpr uint8_t kMarkedAttr = 0x0F;
constexpr uint8_t kMarkedHighlightAttr = 0x7F;
constexpr uint8_t kFrameLine = 0xCD;
constexpr size_t kMaxMasks = 13;
constexpr size_t kMaxRememberedName = 79;
constexpr int32_t kTickerStartHundredths = 300;
constexpr int32_t kTickerStepHundredths = 40;
// 24 * 3600 * 100, added when the clock has passed midnight during a wait.
constexpr int32_t kHundredthsPerDay = 8640000;

namespace scan = store::scan;

using machine::Pc;

// Does not clip: callers cut the text to the width they have.
void PutText(int x, int y, std::string_view text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i)
    store::PutCell(x + static_cast<int>(i), y, static_cast<uint8_t>(text[i]), attribute);
}

// BIOS video call 03h; CX holds the start line in CH and the end line in CL, ready to be given
// back to SetCursorShape.
uint16_t CursorShape() {
  machine::Registers r;
  r.SetAH(0x03);
  Pc().Intr(0x10, r);
  return r.cx;
}

void SetCursorShape(uint16_t shape) {
  machine::Registers r;
  r.SetAH(0x01);
  r.cx = shape;
  Pc().Intr(0x10, r);
}

// A frame text that turns into a ticker when it is longer than its line.
struct FrameText {
  PString text;
  size_t room = 0;
  bool padded = false;
  bool Long() const { return text.size() > room; }
  // The blanks are added once, to separate the end of the text from its start as it goes round.
  // Each call then moves the first character to the end.
  void Rotate() {
    if (!padded) {
      text += "   ";
      padded = true;
    }
    std::rotate(text.begin(), text.begin() + 1, text.end());
  }
};

class Selector {
 public:
  explicit Selector(const SelectorParams& params) : params_(params) {
    spec_ = params.spec;
    x1_ = params.x1;
    y1_ = params.y1;
    x2_ = params.x2;
    y2_ = params.y2;
    // The minimum size is applied before the shift onto the screen, as growing can push the window
    // over the edge. On 80 columns, 60 to 80 is too narrow and becomes 60 to 94, then moves to 46
    // to 80.
    if (x2_ - x1_ + 1 < 35) x2_ = x1_ + 34;
    if (y2_ - y1_ + 1 < 7) y2_ = y1_ + 6;
    if (x2_ > store::ScreenColumns()) {
      x1_ = std::max(1, x1_ - (x2_ - store::ScreenColumns()));
      x2_ = store::ScreenColumns();
    }
    if (y2_ > store::ScreenRows()) {
      y1_ = std::max(1, y1_ - (y2_ - store::ScreenRows()));
      y2_ = store::ScreenRows();
    }
  }

  PString Run() {
    Open();
    PString result;
    // False when the list is empty, which skips the key loop. The key functions use the same
    // convention: true means carry on.
    bool more = ReadDirectory();
    while (more) {
      bool extended = false;
      uint8_t key = WaitKey(extended);
      more = extended ? ExtendedKey(key, result) : CharacterKey(key, result);
    }
    // With marks, the result is the list file and not the entry picked. The file must outlive the
    // selector then, so it is released; after Esc or without marks it is deleted.
    if (marks_.Count() > 0 && !result.empty()) {
      result = "@" + marks_.FileName();
      marks_.Release();
    } else {
      marks_.Delete();
    }
    LastHighlight = static_cast<int16_t>(highlight_);
    Close();
    // Written after Close, so that it lands on the caller's screen and not in the window.
    if (nothingFound_) store::WriteLn("Keine passende Datei!");
    return result;
  }

 private:
  int InnerLeft() const { return x1_ + 1; }
  int InnerTop() const { return y1_ + 1; }
  int InnerWidth() const { return x2_ - x1_ - 1; }
  int InnerHeight() const { return y2_ - y1_ - 1; }

  void Open() {
    callerWindowAttr_ = store::TextWindowAttr;
    store::TextWindowAttr = kSelectorAttr;
    store::OpenTextWindow(x1_, y1_, x2_, y2_, "", "", save_);
    cursorShape_ = CursorShape();
    // Bit 5 of the start line switches the cursor off.
    SetCursorShape(0x2000);
    // The selector and its handler read real keys, also while a slide show
    // has put its wait in the hook (which would turn every key into Esc).
    callerReadKey_ = store::ReadKeyHook;
    callerKeyPressed_ = store::KeyPressedHook;
    store::ReadKeyHook = store::BiosReadKey;
    store::KeyPressedHook = store::BiosKeyPressed;
    // The routine runs after this object is gone: it keeps what it needs.
    auto open = open_;
    // Registered for a program exit while the window is open; Close takes it out again, so the
    // window is not closed twice.
    exitId_ = Pc().Exits().Push([open, shape = cursorShape_, attr = callerWindowAttr_] {
      store::CloseTextWindow(*open);
      SetCursorShape(shape);
      store::TextWindowAttr = attr;
      store::WriteLn("Programm wurde vom Benutzer abgebrochen.");
    });
  }

  // Undoes what Open did. The hooks and the window attribute go back to the caller's values,
  // whatever they were.
  void Close() {
    store::ReadKeyHook = callerReadKey_;
    store::KeyPressedHook = callerKeyPressed_;
    store::CloseTextWindow(save_);
    SetCursorShape(cursorShape_);
    store::TextWindowAttr = callerWindowAttr_;
    Pc().Exits().Remove(exitId_);
  }

  // Splits spec into directory and masks, completes the mask, changes to
  // the directory (dropping it when DOS refuses) and rebuilds spec.
  void ParseSpec() {
    std::vector<PString> parts;
    size_t start = 0;
    for (;;) {
      size_t comma = spec_.find(',', start);
      parts.push_back(spec_.substr(start, comma == PString::npos ? PString::npos : comma - start));
      // With 13 parts the rest of the spec is ignored.
      if (comma == PString::npos || parts.size() == kMaxMasks) break;
      start = comma + 1;
    }
    // A directory is taken from the first part alone; the others serve as plain masks. If C:\DOS
    // is a directory, "C:\DOS,*.bat" gives the directory "C:\DOS\" and the masks "*.*" and
    // "*.BAT".
    PString full = store::ExpandPath(parts[0]);
    // Without the separator, SplitPath would take the last directory for a file name.
    if (!full.empty() && full.back() != '\\' && store::IsDirectory(full)) full += '\\';
    PString name, extension;
    store::SplitPath(full, directory_, name, extension);
    if (name.empty()) name = "*";
    if (extension.empty()) extension = ".*";
    masks_.assign(1, name + extension);
    for (size_t i = 1; i < parts.size(); ++i) masks_.push_back(store::UpperStr(parts[i]));

    machine::DosServices& dos = Pc().Dos();
    bool changed = false;
    if (directory_.size() >= 2 && directory_[1] == ':') {
      // DOS wants the path without its last backslash, except for a root such as "C:\", which is 3
      // characters long.
      PString target =
          directory_.size() <= 3 ? directory_ : directory_.substr(0, directory_.size() - 1);
      uint8_t before = dos.CurrentDrive();
      dos.SelectDrive(static_cast<uint8_t>(directory_[0] - 'A'));
      // Selecting a drive reports no failure, so the current drive is read back before the
      // directory is changed.
      changed =
          dos.CurrentDrive() == directory_[0] - 'A' && dos.ChangeDir(target) == machine::kDosOk;
      if (!changed) dos.SelectDrive(before);
    }
    if (!changed) {
      // The masks stay valid here; they are applied to the directory that DOS is in.
      directory_ = store::CurrentDirectory();
      if (directory_.back() != '\\') directory_ += '\\';
    }
    // Now a full path with completed masks, so that parsing it again gives the same directory and
    // masks.
    spec_ = directory_ + JoinedMasks();
  }

  PString JoinedMasks() const {
    PString joined;
    for (const PString& mask : masks_) {
      if (!joined.empty()) joined += ',';
      joined += mask;
    }
    return joined;
  }

  // Reads the directory of spec into the list and draws it; false when not
  // even a drive was found.
  bool ReadDirectory() {
    ParseSpec();
    // Two columns less than the inside, for the blank that DrawFrameLine puts at either end.
    pathText_ = {directory_, static_cast<size_t>(std::max(InnerWidth() - 2, 1))};
    maskText_ = {JoinedMasks(), static_cast<size_t>(std::max(InnerWidth() - 4, 1))};
    DrawFrameTexts();
    ClearListArea();
    PutText(InnerLeft(), InnerTop(), "Lese Verzeichnis...", kSelectorAttr);

    list_.Reset();
    ReadDrives(list_);
    ReadDirectories(list_, directory_, params_.hidden);
    // Such an index cannot exist in this list. The 1 added below turns the replacement into the
    // index of the first file.
    if (LastHighlight >= list_.Capacity())
      LastHighlight = static_cast<int16_t>(list_.drives + list_.directories - 1);
    ReadFiles(list_, directory_, masks_, params_.hidden);
    if (list_.Full()) store::TextQuestion("Nicht genügend Speicher"_cp437.Str(), ' ');

    // The list was built anew and its entries carry no marks, so they are set again by comparing
    // full paths.
    std::vector<PString> marked = marks_.Lines();
    for (int32_t i = list_.drives + list_.directories; i < list_.Count(); ++i) {
      DirEntry e = list_.At(i);
      if (std::find(marked.begin(), marked.end(), directory_ + PString(e.Name())) != marked.end())
        e.SetFlags(e.Flags() | kEntryMarked);
    }
    SortList(list_, params_.sortKey);
    if (list_.Count() == 0) {
      nothingFound_ = true;
      return false;
    }
    // An index beyond the end, for example after files were deleted, falls on the last entry.
    highlight_ = std::clamp<int32_t>(LastHighlight + 1, 0, list_.Count() - 1);
    top_ = std::clamp<int32_t>(top_, 0, std::max(0, list_.Count() - 1));
    // The old scroll position is kept while the highlight is visible. Otherwise the highlight goes
    // to the bottom row: entry 30 with 20 rows gives top 11.
    if (highlight_ < top_ || highlight_ >= top_ + InnerHeight())
      top_ = std::max(0, highlight_ - InnerHeight() + 1);
    DrawList();
    if (ShowHelpOnFirstOpen) {
      // Cleared first, so the help appears once and not at later rereads.
      ShowHelpOnFirstOpen = false;
      HelpBox();
    }
    return true;
  }

  void DrawFrameLine(int y, const FrameText& t) {
    // The line is drawn over first, because a centred text may be shorter than the one before it.
    for (int x = x1_ + 1; x < x2_; ++x) store::PutCell(x, y, kFrameLine, kSelectorAttr);
    PString shown = " " + t.text.substr(0, t.room) + " ";
    int start = x1_ + 1 + (InnerWidth() - static_cast<int>(shown.size())) / 2;
    PutText(std::max(start, x1_ + 1), y, shown.substr(0, static_cast<size_t>(InnerWidth())),
            kSelectorAttr);
  }

  void DrawFrameTexts() {
    DrawFrameLine(y1_, pathText_);
    DrawFrameLine(y2_, maskText_);
  }

  void ClearListArea() {
    PString blank(static_cast<size_t>(InnerWidth()), ' ');
    for (int r = 0; r < InnerHeight(); ++r)
      PutText(InnerLeft(), InnerTop() + r, blank, kSelectorAttr);
  }

  void DrawLine(int32_t i) {
    int row = static_cast<int>(i - top_);
    // Lets callers pass an entry that has scrolled out of view.
    if (row < 0 || row >= InnerHeight()) return;
    PString text;
    uint8_t attribute = kSelectorAttr;
    // A row beyond the last entry is drawn blank, which clears what stood there.
    if (i < list_.Count()) {
      DirEntry e = list_.At(i);
      text = ListLine(e);
      bool high = i == highlight_;
      attribute = e.Marked() ? (high ? kMarkedHighlightAttr : kMarkedAttr)
                             : (high ? kHighlightAttr : kSelectorAttr);
    }
    text.resize(static_cast<size_t>(InnerWidth()), ' ');
    PutText(InnerLeft(), InnerTop() + row, text, attribute);
  }

  void DrawList() {
    for (int r = 0; r < InnerHeight(); ++r) DrawLine(top_ + r);
  }

  // Moves the inner window's text by one line: up (a line deleted at the
  // top) or down (a line inserted at the top).
  void ScrollOne(bool up) {
    // BIOS functions 06h and 07h count rows and columns from 0, the window from 1: hence 1 off the
    // first row, and 2 off top plus height for the last.
    machine::Registers r;
    r.SetAH(up ? 0x06 : 0x07);
    r.SetAL(1);
    r.SetBH(kSelectorAttr);
    r.SetCH(static_cast<uint8_t>(InnerTop() - 1));
    r.SetCL(static_cast<uint8_t>(InnerLeft() - 1));
    r.SetDH(static_cast<uint8_t>(InnerTop() + InnerHeight() - 2));
    r.SetDL(static_cast<uint8_t>(InnerLeft() + InnerWidth() - 2));
    Pc().Intr(0x10, r);
  }

  // Redraws as little as it can: two lines within the window, a scroll by one when the target is
  // just outside, the whole list for longer jumps. The list must not be empty.
  void MoveTo(int32_t target) {
    // Key handlers rely on this and pass indices beyond either end.
    target = std::clamp<int32_t>(target, 0, list_.Count() - 1);
    int32_t old = highlight_;
    highlight_ = target;
    int height = InnerHeight();
    if (target >= top_ && target < top_ + height) {
      DrawLine(old);
      DrawLine(target);
    } else if (target == top_ - 1 || target == top_ + height) {
      // highlight_ has changed already, so this draws the old line in its normal colour before the
      // scroll moves it.
      DrawLine(old);
      bool up = target == top_ + height;
      ScrollOne(up);
      // Changed between the scroll and DrawLine, which works out the row from top_.
      top_ += up ? 1 : -1;
      DrawLine(target);
    } else {
      // Going up, the target becomes the top row; going down, the bottom row. Entry 50 with 20
      // rows gives top 31.
      top_ = target < top_ ? target : target - height + 1;
      DrawList();
    }
  }

  uint8_t ReadKey(bool& extended) {
    // Function and cursor keys arrive as a 0 followed by the scan code, so two reads belong
    // together.
    uint8_t c = store::ReadKeyHook();
    extended = c == 0;
    return extended ? store::ReadKeyHook() : c;
  }

  // Waits for a key; meanwhile long frame texts run as tickers, from 3 s
  // after the wait began and then every 0.4 s.
  uint8_t WaitKey(bool& extended) {
    int32_t start = store::TimeHundredths();
    int32_t next = start + kTickerStartHundredths;
    bool ticker = pathText_.Long() || maskText_.Long();
    while (!store::KeyPressedHook()) {
      if (ticker) {
        int32_t now = store::TimeHundredths();
        // The clock restarts at midnight: with a start of 8639900 and a reading of 50, the time
        // counts as 8640050.
        if (now < start) now += kHundredthsPerDay;
        if (now >= next) {
          if (pathText_.Long()) pathText_.Rotate();
          if (maskText_.Long()) maskText_.Rotate();
          DrawFrameTexts();
          // Counted from now and not from the last due time, so that a delay is not made up by a
          // burst of steps.
          next = now + kTickerStepHundredths;
        }
      }
      store::WaitIdle();
    }
    return ReadKey(extended);
  }

  // One less than the inner height, so that paging from an edge would keep a line in common.
  int32_t Page() const { return y2_ - y1_ - 2; }

  bool ExtendedKey(uint8_t scan, PString& result) {
    switch (scan) {
      case scan::kUp:
      case scan::kLeft:
        MoveTo(highlight_ - 1);
        return true;
      case scan::kDown:
      case scan::kRight:
        MoveTo(highlight_ + 1);
        return true;
      case scan::kPgUp:
        // From the top row one more step is taken, which brings a full window of new entries: with
        // 20 rows, entry 40 at the top goes to 40 - 19 - 1 = 20.
        MoveTo(highlight_ - Page() - (highlight_ == top_ ? 1 : 0));
        return true;
      case scan::kPgDn:
        MoveTo(highlight_ + Page() + (highlight_ == top_ + InnerHeight() - 1 ? 1 : 0));
        return true;
      case scan::kHome:
        MoveTo(0);
        return true;
      case scan::kEnd:
        MoveTo(list_.Count() - 1);
        return true;
      case scan::kF1:
        HelpBox();
        return true;
      default:
        return CallHandler(scan, true);
    }
  }

  bool CharacterKey(uint8_t c, PString& result) {
    uint8_t key = store::UpCase(c);
    // Letters and digits are used up here, so the caller's handler does not receive them as
    // characters.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
      JumpToLetter(key);
      return true;
    }
    if (key == '-') {
      // Without a ".." entry, as in a root, the key does nothing.
      for (int32_t i = list_.drives; i < list_.drives + list_.directories; ++i)
        if (list_.At(i).Name() == "..") return Pick(i, result);
      return true;
    }
    // Control codes 1 to 26 stand for Ctrl-A to Ctrl-Z, so Ctrl-C (3) selects "C:". 13 is left out
    // because it is Enter.
    if (key >= 1 && key <= 26 && key != 13) {
      char drive[3] = {static_cast<char>('A' + key - 1), ':', 0};
      for (int32_t i = 0; i < list_.drives; ++i)
        if (list_.At(i).Name() == drive) return Pick(i, result);
      return true;
    }
    switch (key) {
      case store::chr::kEnter:
        return Pick(highlight_, result);
      case ' ':
        return Space(result);
      case store::chr::kEsc:
        result.clear();
        return false;
      default:
        // The handler gets the character as typed, not in upper case.
        return CallHandler(c, false);
    }
  }

  void JumpToLetter(uint8_t key) {
    int32_t first = list_.drives;
    if (first >= list_.Count()) return;
    auto initial = [&](int32_t i) {
      return store::UpCase(static_cast<uint8_t>(list_.At(i).Name()[0]));
    };
    // Goes back past entries at or after the key, then forward to the first one that is not before
    // it. With ALPHA, BETA and DELTA, the key C lands on DELTA. This presumes names in ascending
    // order.
    int32_t i = std::max(highlight_, first);
    while (i > first && initial(i) >= key) --i;
    while (i < list_.Count() - 1 && initial(i) < key) ++i;
    MoveTo(i);
  }

  PString PathOf(int32_t i) const {
    DirEntry e = list_.At(i);
    return e.IsDrive() ? PString(e.Name()) : directory_ + PString(e.Name());
  }

  // Picks entry i: a file ends the selector, a drive or a directory is
  // changed to and read ("." ends with the directory itself).
  bool Pick(int32_t i, PString& result) {
    DirEntry e = list_.At(i);
    machine::DosServices& dos = Pc().Dos();
    if (e.IsDrive()) {
      dos.SelectDrive(static_cast<uint8_t>(e.Name()[0] - 'A'));
    } else if (e.IsDirectory()) {
      if (e.Name() == ".") {
        // The directory is returned without its last backslash, "C:\DOS\" as "C:\DOS"; a root
        // keeps it.
        result = directory_.size() > 3 ? directory_.substr(0, directory_.size() - 1) : directory_;
        return false;
      }
      dos.ChangeDir(PathOf(i));
    } else {
      result = PathOf(i);
      return false;
    }
    // Asked of DOS instead of assumed: if the change was refused, the directory that is still
    // current is read again.
    PString current = store::CurrentDirectory();
    if (current.back() != '\\') current += '\\';
    spec_ = current + JoinedMasks();
    LastHighlight = kForgetHighlight;
    top_ = 0;
    return ReadDirectory();
  }

  bool Space(PString& result) {
    DirEntry e = list_.At(highlight_);
    if (e.IsDrive() || e.IsDirectory()) return true;
    if (!params_.multiSelect) return Pick(highlight_, result);
    // The mark list is changed first, and the flag on the entry only if that worked, so that the
    // display agrees with the list.
    bool ok = e.Marked() ? marks_.Remove(PathOf(highlight_)) : marks_.Add(PathOf(highlight_));
    if (!ok) {
      store::TextQuestion(store::LastErrorText, ' ');
      return true;
    }
    e.SetFlags(static_cast<uint8_t>(e.Flags() ^ kEntryMarked));
    DrawLine(highlight_);
    // Moving on lets repeated presses mark a run of files.
    MoveTo(highlight_ + 1);
    return true;
  }

  // Hands a key the selector does not use to the caller's handler, then
  // reads the directory again (the handler may have changed its files).
  bool CallHandler(uint8_t key, bool extended) {
    if (!params_.keyHandler) return true;
    bool marked = marks_.Count() > 0;
    // Without marks this is the highlighted entry, which can be a drive or a directory as well as
    // a file.
    PString name = marked ? "@" + marks_.FileName() : PathOf(highlight_);
    // The handler runs with the caller's cursor and colours, so that windows it opens look like
    // the caller's own.
    SetCursorShape(cursorShape_);
    store::TextWindowAttr = callerWindowAttr_;
    uint8_t attribute = store::TextAttr;
    store::TextAttr = save_.attribute;
    params_.keyHandler(name, key, extended);
    store::TextAttr = attribute;
    store::TextWindowAttr = kSelectorAttr;
    SetCursorShape(0x2000);
    LastHighlight = static_cast<int16_t>(highlight_ - 1);
    // The marks went to the handler: they are used up.
    if (marked) marks_.Delete();
    marks_.ClearCount();
    // The handler may have drawn anywhere: the window is built anew.
    store::CloseTextWindow(save_);
    store::OpenTextWindow(x1_, y1_, x2_, y2_, "", "", save_);
    return ReadDirectory();
  }

  void HelpBox() {
    static constexpr std::string_view kLines[] = {
        "Markierung bewegen mit Cursortasten,",         "Bild\x18, Bild\x19, Pos1, Ende oder",
        "Anfangsbuchstaben eines Dateinamens.",         kHelpParentLine.View(),
        "Laufw. wechseln mit [Strg]-A/B/C...",          "",
        "[\x11\xC4\xD9]: Auswahl o.k.  [Esc]: Abbruch", "",
        "Mit der Leertaste lassen sich auch",           "mehrere Dateien selektieren.",
    };
    // The first 7 lines suit both modes; the last three, on marking, are for multiple selection.
    // The window heights 9 and 12 are 7 and 10 lines plus the frame.
    bool multi = params_.multiSelect;
    store::TextWindowSave help;
    store::TextWindowAttr = callerWindowAttr_;
    store::OpenCenteredTextWindow(38, multi ? 12 : 9, " Auswahlhilfe ", "", help);
    store::TextRect inner = store::CurrentWindow();
    size_t count = multi ? std::size(kLines) : 7;
    for (size_t i = 0; i < count; ++i)
      PutText(inner.x1, inner.y1 + static_cast<int>(i), kLines[i], callerWindowAttr_);
    bool extended;
    // The key closes the box and has no other effect.
    ReadKey(extended);
    store::CloseTextWindow(help);
    store::TextWindowAttr = kSelectorAttr;
  }

  SelectorParams params_;
  PString spec_;
  PString directory_;
  std::vector<PString> masks_;
  int x1_, y1_, x2_, y2_;
  FileList list_;
  MarkList marks_;
  FrameText pathText_, maskText_;
  int32_t highlight_ = 0;
  int32_t top_ = 0;
  bool nothingFound_ = false;
  uint8_t callerWindowAttr_ = 0x1F;
  uint16_t cursorShape_ = 0x0607;
  store::ReadKeyProc callerReadKey_ = nullptr;
  store::KeyPressedProc callerKeyPressed_ = nullptr;
  // Shared with the exit routine. save_ refers to the same object, so a window reopened by
  // CallHandler is the one the routine closes. open_ must be declared before save_, which is
  // initialised from it.
  std::shared_ptr<store::TextWindowSave> open_ = std::make_shared<store::TextWindowSave>();
  store::TextWindowSave& save_ = *open_;
  machine::ExitChain::Id exitId_ = 0;
};

// spec names an existing file that is neither a directory nor a volume label.
bool NamesOrdinaryFile(const PString& spec) {
  // A wildcard or comma makes it a mask or a list of masks, to be shown in the window.
  if (spec.empty() || spec.find_first_of("*?,") != PString::npos) return false;
  auto attributes = Pc().Dos().GetAttributes(spec);
  return attributes.Ok() &&
         (attributes.value & (machine::kAttrDirectory | machine::kAttrVolume)) == 0;
}

}  // namespace

void SelectFile(PString& result, const SelectorParams& params) {
  if (!ValidSortKey(params.sortKey)) {
    store::WriteLn("Falsche Sortieroption " + PString(1, params.sortKey));
    // The message needs a visible screen, so the key is checked before a window is opened.
    Pc().Terminate(1);
  }
  if (NamesOrdinaryFile(params.spec)) {
    // The same file given a second time in a row yields an empty result, so a caller that repeats
    // until the result is empty comes to an end.
    if (params.spec == RememberedName) {
      result.clear();
      RememberedName.clear();
    } else {
      result = params.spec;
      RememberedName = result.substr(0, kMaxRememberedName);
    }
    return;
  }
  Selector selector(params);
  result = selector.Run();
  // After Esc this is empty, so the next call with a file name returns that name.
  RememberedName = result.substr(0, kMaxRememberedName);
}

}  // namespace ui
