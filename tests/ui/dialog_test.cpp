// The graphics dialogs on a machine in the 320 x 200 x 256 VGA mode, with
// keys waiting in the BIOS buffer: windows that give back what lay under
// them, message boxes, menus, the yes/no question, the line editor and its
// number fields, the file-name question and the 6-byte real.
#include <gtest/gtest.h>

#include <set>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/draw_pixel.h"
#include "display/draw_shape.h"
#include "display/draw_state.h"
#include "display/graphics_fixture.h"
#include "display/text_draw.h"
#include "driver/help_screens.h"
#include "driver/view_loop.h"
#include "key_queue.h"
#include "machine/cp437.h"
#include "scoped_value.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/keyboard.h"
#include "store/line_store.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"
#include "ui/frame_marks.h"
#include "ui/menu.h"
#include "ui/real48.h"
#include "ui/text_output.h"

namespace {

constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kBackspace = 0x0E08;
constexpr uint16_t kHome = 0x4700, kLeft = 0x4B00, kRight = 0x4D00, kEnd = 0x4F00, kDel = 0x5300;
constexpr uint16_t kUp = 0x4800, kDown = 0x5000, kF3 = 0x3D00;

uint16_t Char(char c) { return static_cast<uint8_t>(c); }

using ui_testing::Pending;
using ui_testing::QueuePressed;
using ui_testing::QueueRead;
bool KeysLeft() { return QueuePressed(); }

class Dialogs : public ::testing::Test {
 protected:
  Dialogs() : gm_(display::kVgaStandard) {
    ui::ResetDialogState();
    EXPECT_TRUE(gm_.Enter(320, 200, 8, 8));
    store::StoreStartup();
    store::StoreInit();
    EXPECT_TRUE(store::AllocChannel(store::ImageChannel));
    store::PointChannelAtStore(store::ImageChannel);
    // Something to cover: a pattern over the whole screen.
    for (int y = 0; y < 200; ++y) {
      display::SetColourIndex(static_cast<uint16_t>((y * 7) & 0xFF));
      display::Line(0, y, 319, y);
    }
    display::MoveTo(0, 0);
    ui_testing::ClearQueue();
    store::ReadKeyHook = QueueRead;
    store::KeyPressedHook = QueuePressed;
  }
  ~Dialogs() override {
    store::FreeChannel(store::ImageChannel);
    store::StoreDone();
  }

  void Keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t c : codes) Pending.push_back(c);
  }
  void Type(const std::string& text) {
    for (char c : text) Pending.push_back(Char(c));
  }

  testing_support::GraphicsMachine gm_;
  testing_support::ScopedValue<store::AskProc> ask_{store::AskHook};
  testing_support::ScopedValue<store::ReadKeyProc> readKey_{store::ReadKeyHook};
  testing_support::ScopedValue<store::KeyPressedProc> keyPressed_{store::KeyPressedHook};
};

TEST_F(Dialogs, ClosingAWindowGivesBackTheScreenAndThePalette) {
  const machine::Frame before = gm_.Snap();
  ui::DialogSave save;
  ASSERT_TRUE(ui::OpenDialog(save, "Titel", 20, 4, true, store::ImageChannel));
  const machine::Frame open = gm_.Snap();
  EXPECT_NE(open.pixels, before.pixels);
  // The body colour is on the screen in the middle of the window.
  EXPECT_EQ(open.pixels[100 * 320 + 160], 0xB2B2B2u);  // 176 through the 6-bit DAC: 44 -> 178
  ui::CloseDialog(save);
  EXPECT_EQ(gm_.Snap().pixels, before.pixels);
}

TEST_F(Dialogs, NestedWindowsCloseInReverseOrder) {
  const machine::Frame before = gm_.Snap();
  ui::DialogSave outer, inner;
  ui::OpenDialog(outer, "Aussen", 30, 6, true, store::ImageChannel);
  const machine::Frame withOuter = gm_.Snap();
  ui::OpenDialog(inner, "", 10, 2, true, store::ImageChannel);
  ui::CloseDialog(inner);
  EXPECT_EQ(gm_.Snap().pixels, withOuter.pixels);
  ui::CloseDialog(outer);
  EXPECT_EQ(gm_.Snap().pixels, before.pixels);
}

TEST_F(Dialogs, MessageBoxKeys) {
  struct Case {
    char preset;
    std::vector<uint16_t> keys;
    char result;
  } cases[] = {
      {'J', {Char('x'), Char('n')}, 'N'},  // other keys are ignored, upper-cased
      {'n', {Char('j')}, 'J'},
      {'J', {kEsc}, 'J'},  // Esc leaves the key
      {'?', {kF3}, 0x3D},  // any key: an extended one's scan code
  };
  for (const Case& c : cases) {
    for (uint16_t k : c.keys) Pending.push_back(k);
    char key = c.preset;
    ui::MessageBox("Frage", "Zeile 1\r\nZeile zwei", key, true, store::ImageChannel);
    EXPECT_EQ(key, c.result) << c.preset;
    EXPECT_FALSE(KeysLeft());
  }
  // Key 0 reads nothing.
  Keys({kEnter});
  char none = 0;
  ui::MessageBox("", "Neuer Bildaufbau", none, false, store::ImageChannel);
  EXPECT_EQ(Pending.size(), 1u);
}

TEST_F(Dialogs, RunMenuKeys) {
  const store::PString items[] = {"<E>ins", "<Z>wei", "<D>rei", "<V>ier"};
  const uint8_t enabled[] = {1, 0, 1, 1};
  struct Case {
    int start;
    std::vector<uint16_t> keys;
    int16_t result;
    int selection;
  } cases[] = {
      {1, {kEnter}, 13, 2},         // a disabled start moves on
      {0, {kDown, kEnter}, 13, 2},  // disabled items are skipped
      {0, {kUp, kEnter}, 13, 3},    // and the keys wrap
      {0, {Char('v')}, 13, 3},      // hot letters in either case
      {0, {Char('D')}, 13, 2},
      {0, {Char('z')}, 'z', 0},  // a disabled item's letter is just a letter
      {0, {Char('q')}, 'q', 0},
      {0, {kRight}, 0x4D00, 0},  // other scan codes end the menu
      {2, {kEsc}, 27, 2},
  };
  for (const Case& c : cases) {
    for (uint16_t k : c.keys) Pending.push_back(k);
    int selection = c.start;
    display::MoveTo(20, 20);
    const int16_t r =
        ui::RunMenu(ui::kMenuInteractive | ui::kMenuDrawAll, true, 4, enabled, items, 9, selection);
    EXPECT_EQ(r, c.result) << c.start << " " << c.keys.size();
    EXPECT_EQ(selection, c.selection) << c.start << " " << c.keys.size();
  }
  int selection = 0;
  EXPECT_EQ(ui::RunMenu(ui::kMenuInteractive, true, 0, enabled, items, 9, selection), 27);
}

TEST_F(Dialogs, AskYesNo) {
  struct Case {
    bool preset;
    std::vector<uint16_t> keys;
    bool result, answer;
  } cases[] = {
      {true, {kEnter}, true, true},
      {false, {kEnter}, true, false},
      {true, {kRight, kEnter}, true, false},
      {true, {Char('n')}, true, false},
      {false, {Char('J')}, true, true},
      {true, {kDown, kEnter}, true, false},  // across a row: the next item
      {false, {kEsc}, false, false},
      {true, {kEsc}, false, true},
  };
  const machine::Frame before = gm_.Snap();
  for (const Case& c : cases) {
    for (uint16_t k : c.keys) Pending.push_back(k);
    bool answer = c.preset;
    EXPECT_EQ(ui::AskYesNo("Weiter", answer, store::ImageChannel), c.result);
    EXPECT_EQ(answer, c.answer);
  }
  EXPECT_EQ(gm_.Snap().pixels, before.pixels);
}

TEST_F(Dialogs, EditLineKeys) {
  struct Case {
    const char* preset;
    int maxLength;
    std::vector<uint16_t> keys;  // Enter follows
    const char* text;
  } cases[] = {
      {"ABC", 20, {Char('x'), Char('y')}, "xy"},  // typing replaces the preset
      {"ABC", 20, {}, "ABC"},                     // Enter keeps it
      {"ABC", 20, {kRight, Char('D')}, "ABCD"},
      {"ABC", 20, {kHome, kRight, kRight, kRight, Char('D')}, "ABCD"},  // Right up to the end
      {"ABC", 20, {kEnd, kRight, kRight, Char('D')}, "ABCD"},           // and no further
      {"ABC", 20, {kHome, Char('z')}, "zABC"},
      {"ABC", 20, {kLeft, kBackspace}, "AC"},
      {"ABC", 20, {kHome, kDel}, "BC"},
      {"ABC", 20, {kDel}, ""},  // Entf as first key empties
      {"ABC", 20, {kEnd, kLeft, kLeft, Char('-')}, "A-BC"},
      {"ABC", 20, {kHome, Char(' '), Char('+'), Char('\x84'), Char(','), Char('a')}, "aABC"},
      {"ABC", 20, {kHome, 25, Char('Q')}, "Q"},  // Strg-Y empties
      {"ABC", 3, {kEnd, Char('D')}, "ABD"},      // beyond the length: the last one replaced
      {"",
       20,
       {Char('('), Char(')'), Char('.'), Char(':'), Char('\\'), Char('_'), Char('~'), Char('9')},
       "().:\\_~9"},
  };
  for (const Case& c : cases) {
    for (uint16_t k : c.keys) Pending.push_back(k);
    Pending.push_back(kEnter);
    store::PString text = c.preset;
    bool cancelled = true;
    ui::EditLine(10, 50, "Name: ", c.maxLength, text, cancelled);
    EXPECT_FALSE(cancelled) << c.text;
    EXPECT_EQ(text, c.text);
    EXPECT_FALSE(KeysLeft()) << c.text;
  }
  Keys({Char('a'), kEsc});
  store::PString text = "ABC";
  bool cancelled = false;
  ui::EditLine(10, 50, "Name: ", 20, text, cancelled);
  EXPECT_TRUE(cancelled);
}

TEST_F(Dialogs, ALongTextScrollsInsideItsFieldWithItsHiddenEndsMarked) {
  display::SetViewPort(0, 0, 319, 199, true);
  const std::string preset = "C:\\QUOLL\\BILDER\\URLAUB\\1994\\SOMMER\\STRAND\\ABEND\\";
  const int cw = ui::CharWidth();
  const int fieldX = 10 + display::TextWidth("Name: ");
  const int room = (320 - fieldX - 2) / cw;
  ASSERT_LT(room, static_cast<int>(preset.size()));  // the text cannot show whole
  // Colours in one cell of the field: one when blank, two with a marker.
  auto coloursInCell = [&](const machine::Frame& f, int cell) {
    std::set<uint32_t> c;
    for (int y = 50; y < 50 + ui::CharHeight(); ++y)
      for (int x = fieldX + cell * cw; x < fieldX + (cell + 1) * cw; ++x)
        c.insert(f.pixels[static_cast<size_t>(y) * f.width + x]);
    return c.size();
  };
  const int rightMarker = room - 1;
  struct Case {
    std::vector<uint16_t> keys;
    const char* text;
    size_t left, right;  // colours in the marker cells
  } cases[] = {
      {{}, preset.c_str(), 2, 1},       // kept whole, the end shown
      {{kHome}, preset.c_str(), 1, 2},  // from the start, the rest hidden
      {{kHome, kDel}, preset.c_str() + 1, 1, 2},
  };
  for (const Case& c : cases) {
    for (uint16_t k : c.keys) Pending.push_back(k);
    Pending.push_back(kEnter);
    store::PString text = preset;
    bool cancelled = true;
    ui::EditLine(10, 50, "Name: ", 79, text, cancelled, 79);
    EXPECT_EQ(text, c.text);
    const machine::Frame f = gm_.Snap();
    EXPECT_EQ(coloursInCell(f, 0), c.left) << c.keys.size();
    EXPECT_EQ(coloursInCell(f, rightMarker), c.right) << c.keys.size();
  }
  // A field that fits is drawn as before: no marker cells.
  Keys({kEnter});
  store::PString shortText = "ABC";
  bool cancelled = true;
  ui::EditLine(10, 50, "Name: ", 20, shortText, cancelled);
  EXPECT_EQ(coloursInCell(gm_.Snap(), 0), 2u);  // the "A"
}

TEST_F(Dialogs, AOneCharacterFieldEndsWithItsCharacter) {
  Keys({kLeft, Char('b'), kEnter});
  store::PString text = "A";
  bool cancelled = true;
  ui::EditLine(10, 50, "Taste: ", 1, text, cancelled);
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(text, "b");
  ASSERT_EQ(Pending.size(), 1u);  // the Enter is not read
  EXPECT_EQ(Pending.front(), kEnter);
}

TEST_F(Dialogs, NumberFieldsAskUntilValid) {
  display::SetViewPort(0, 0, 319, 199, true);
  display::MoveTo(0, 10);
  int32_t value = 5;
  bool cancelled = true;
  Type("12x");
  Keys({kEnter});
  Type("-34");
  Keys({kEnter});
  ui::InputLong("Zahl", value, cancelled);
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(value, -34);
  Keys({kEsc});
  ui::InputLong("Zahl", value, cancelled);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(value, -34);

  ui::Real48 real = ui::DoubleToReal48(12.5);
  Keys({kEnter});
  ui::InputReal("Rand", real, cancelled);
  EXPECT_FALSE(cancelled);
  EXPECT_DOUBLE_EQ(ui::Real48ToDouble(real), 12.5);
  Type("7.25");
  Keys({kEnter});
  ui::InputReal("Rand", real, cancelled);
  EXPECT_DOUBLE_EQ(ui::Real48ToDouble(real), 7.25);
}

TEST(Real48, BytesAndValues) {
  EXPECT_EQ(ui::DoubleToReal48(0.0), (ui::Real48{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ui::DoubleToReal48(1.0), (ui::Real48{0x81, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ui::DoubleToReal48(-2.5), (ui::Real48{0x82, 0, 0, 0, 0, 0xA0}));
  for (double v : {0.1, 25.4, -1e-3, 210.0, 3.0e9})
    EXPECT_NEAR(ui::Real48ToDouble(ui::DoubleToReal48(v)), v, std::abs(v) * 1e-11) << v;
}

class FileNames : public Dialogs {
 protected:
  FileNames() {
    std::ofstream(gm_.Pc().Config().drives.at('T') + "/EXIST.TIF") << "x";
    display::SetViewPort(0, 0, 319, 199, true);
    display::MoveTo(0, 10);
  }
};

std::vector<std::string> Questions;
bool AnswerNo(std::string_view q) {
  Questions.emplace_back(q);
  return Questions.size() > 1;  // no, then yes
}

TEST_F(FileNames, ReadingWantsAnExistingFile) {
  store::PString name = "T:\\NOPE.TIF";
  // Directory and name kept: not found, a key for the message, then
  // "exist" without extension takes the old one.
  Keys({kEnter, kEnter, Char('x'), kEnter});
  Type("exist");
  Keys({kEnter});
  ASSERT_TRUE(ui::AskFileName(name, false, store::ImageChannel));
  EXPECT_EQ(name, "T:\\exist.TIF");
  Keys({kEsc});
  EXPECT_FALSE(ui::AskFileName(name, false, store::ImageChannel));
}

TEST_F(FileNames, WritingAsksBeforeOverwriting) {
  Questions.clear();
  store::AskHook = AnswerNo;
  store::PString name = "T:\\EXIST.TIF";
  // An existing file: "no" asks again, the same name and "yes" accept it.
  Keys({kEnter, kEnter, kEnter, kEnter});
  ASSERT_TRUE(ui::AskFileName(name, true, store::ImageChannel));
  EXPECT_EQ(name, "T:\\EXIST.TIF");
  ASSERT_EQ(Questions.size(), 2u);
  EXPECT_EQ(Questions[0], "Vorhandene Datei überschreiben"_cp437.Str());
  // A directory without its separator gets one; a new file needs no question.
  std::filesystem::create_directories(gm_.Pc().Config().drives.at('T') + "/sub");
  Questions.clear();
  Type("T:\\SUB");
  Keys({kEnter});
  Type("neu.bmp");
  Keys({kEnter});
  ASSERT_TRUE(ui::AskFileName(name, true, store::ImageChannel));
  EXPECT_EQ(name, "T:\\SUB\\neu.bmp");
  EXPECT_TRUE(Questions.empty());
  // A folder that is not there: "Pfad nicht gefunden" takes a key and the
  // folder is asked again, here answered with Esc.
  Type("T:\\NONE");
  Keys({kEnter});
  Type("a.tif");
  Keys({kEnter, kEnter, kEsc});
  EXPECT_FALSE(ui::AskFileName(name, true, store::ImageChannel));
  EXPECT_FALSE(KeysLeft());
  EXPECT_EQ(name, "T:\\SUB\\neu.bmp");
}

int Saves = 0;
bool SaveSucceeds = false;
void FakeSave(driver::ViewState&) {
  ++Saves;
  if (SaveSucceeds) store::ImageModified = false;
}

TEST_F(Dialogs, EscWithAChangedImageAsksWhetherToSave) {
  auto& save = driver::ViewCommands[static_cast<size_t>(driver::ViewCommand::kSave)];
  save = FakeSave;
  struct Case {
    std::vector<uint16_t> keys;
    bool saveSucceeds;
    bool leaves;
    int saves;
  } cases[] = {
      {{kEsc}, false, false, 0},       // Esc in the question stays
      {{Char('n')}, false, true, 0},   // no leaves unsaved
      {{kEnter}, true, true, 1},       // yes is preset and saves
      {{Char('j')}, false, false, 1},  // a save that did not happen stays
  };
  for (const Case& c : cases) {
    Saves = 0;
    SaveSucceeds = c.saveSucceeds;
    store::ImageModified = true;
    driver::ViewState state;
    for (uint16_t k : c.keys) Pending.push_back(k);
    driver::DispatchKey(state, 27, false);
    EXPECT_EQ(state.Leave, c.leaves) << c.keys[0];
    EXPECT_EQ(Saves, c.saves) << c.keys[0];
  }
  save = nullptr;
  store::ImageModified = false;
}

TEST_F(Dialogs, MarksInvertWithDashedMasksAndGiveThePixelsBack) {
  // Row 100 holds index 100 * 7 & 255 = 188; on an 8-bit image M1 = 5Fh
  // (distances with bit 2 set), M2 = 5Fh xor 80h.
  const machine::Frame before = gm_.Snap();
  ui::CrossHair(160, 100, 0, 0, 319, 199, 1, false);
  EXPECT_EQ(display::ReadPixelIndex(165, 100), 188 ^ 0x5F);
  EXPECT_EQ(display::ReadPixelIndex(161, 100), 188 ^ 0xDF);
  EXPECT_EQ(display::ReadPixelIndex(160, 96), ((96 * 7) & 0xFF) ^ 0x5F);
  EXPECT_EQ(display::ReadPixelIndex(161, 101), (101 * 7) & 0xFF);  // off the lines
  ui::CrossHair(160, 100, 0, 0, 319, 199, 1, false);               // a second pass undoes it
  EXPECT_EQ(gm_.Snap().pixels, before.pixels);
  // With waitAndRestore the marks go once a key is waiting.
  Keys({kEnter});
  ui::FrameMark(200, 150, 20, 30, 1, true);
  EXPECT_EQ(gm_.Snap().pixels, before.pixels);
  ui::FrameMark(20, 30, 200, 150, 2, false);
  EXPECT_EQ(display::ReadPixelIndex(24, 30), ((30 * 7) & 0xFF) ^ 0x5F);
  EXPECT_EQ(display::ReadPixelIndex(200, 146), ((146 * 7) & 0xFF) ^ 0x5F);  // from the far corner
  EXPECT_EQ(display::ReadPixelIndex(25, 30), (30 * 7) & 0xFF);              // every second pixel
}

TEST_F(Dialogs, TheProgressBarInvertsOnlyUniformColumns) {
  // Columns 0-159 of rows 40-47 in one colour, the rest keeps its stripes.
  display::SetColourIndex(9);
  display::Bar(0, 40, 159, 47);
  display::MoveTo(0, 40);
  ui::GraphProgress(0, 100);
  ui::GraphProgress(25, 100);  // up to x = 80
  for (int y = 40; y < 48; ++y) {
    EXPECT_NE(display::ReadPixelIndex(10, y), 9);
    EXPECT_EQ(display::ReadPixelIndex(90, y), 9);
  }
  ui::GraphProgress(100, 100);
  EXPECT_NE(display::ReadPixelIndex(150, 44), 9);
  EXPECT_EQ(display::ReadPixelIndex(200, 44), (44 * 7) & 0xFF);  // striped: untouched
  EXPECT_EQ(display::ReadPixelIndex(10, 44), display::ReadPixelIndex(150, 44));
}

TEST_F(Dialogs, TheInformationWindowNamesTheMode) {
  EXPECT_EQ(driver::VideoModeText(), "320x200x256");
}

}  // namespace
