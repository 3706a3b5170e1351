/*
 * Checks the text-mode windows, progress bar and questions by what they leave on the screen of a
 * simulated machine, and the abort check used while loading. The window and question tests begin
 * with one known line of text, so they can tell whether closing a window gives back screen, cursor
 * and attribute. Keys are either stuffed into the keyboard buffer before a call or fed one at a
 * time while the program idles. The abort test replaces the question by a recorder and compares
 * store position, hooks and channels before and after.
 */
#include "store/text_windows.h"

#include <gtest/gtest.h>

#include "machine/cp437.h"
#include "machine/vga.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/line_store.h"
#include "store/scoped_hooks.h"
#include "store/test_machine.h"
#include "store/text_screen.h"

namespace {

using testing_support::TestMachine;

class TextWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store::TextScreenStartup();
    store::KeyboardStartup();
    store::TextWindowAttr = 0x1F;
    store::ClrScr();
    store::Write("Hintergrund");
  }
  // Rows count from 1. Trailing blanks are cut; on a blank row find_last_not_of gives npos, npos +
  // 1 wraps to 0, and the result is an empty string.
  std::string Row(int r) {
    std::string s = m_.Pc().Adapter().TextLines()[r - 1];
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  void Type(uint16_t key) { store::StuffKey(key); }

  TestMachine m_;
};

// The numbers are corners, columns 3 to 20 and rows 1 to 4, so 16 cells lie between the side
// borders. "Titel" leaves 11 of them, split 5 left and 6 right; "Fuß" leaves 13, split 6 and 7.
// The odd cell goes to the right.
TEST_F(TextWindowsTest, AWindowDrawsItsFrameAndGivesTheScreenBackWhenClosed) {
  store::TextWindowSave save;
  store::OpenTextWindow(3, 1, 20, 4, "Titel", "Fuß"_cp437, save);
  EXPECT_EQ(Row(1), "Hi╔═════Titel══════╗");
  EXPECT_EQ(Row(2), "  ║                ║");
  EXPECT_EQ(Row(4), "  ╚══════Fuß═══════╝");
  // A cell holds its attribute in the high byte; this one is the lower right corner of the frame.
  EXPECT_EQ(store::ReadCell(20, 4) >> 8, 0x1F);
  // The cursor counts from the inside of the frame, so column 1 here is screen column 4.
  EXPECT_EQ(store::WhereX(), 1);
  store::Write("innen");
  EXPECT_EQ(Row(2), "  ║innen           ║");
  store::CloseTextWindow(save);
  EXPECT_EQ(Row(1), "Hintergrund");
  EXPECT_EQ(Row(2), "");
  // Back behind the 11 letters of "Hintergrund", in screen coordinates again.
  EXPECT_EQ(store::WhereX(), 12);
  EXPECT_EQ(store::WhereY(), 1);
  EXPECT_EQ(store::TextAttr, 0x07);
}

// 20 columns centred on 80 leave 30 on each side, giving 31 to 50; 5 rows centred on 25 leave 10
// above and below, giving 11 to 15.
TEST_F(TextWindowsTest, CenteredWindowCorners) {
  store::TextWindowSave save;
  store::OpenCenteredTextWindow(20, 5, "", "", save);
  EXPECT_EQ(save.corners.x1, 31);
  EXPECT_EQ(save.corners.x2, 50);
  EXPECT_EQ(save.corners.y1, 11);
  EXPECT_EQ(save.corners.y2, 15);
  store::CloseTextWindow(save);
}

// The bar starts at the cursor, column 11, and covers ten cells, leaving column 21 of the window
// blank. At 50 of 100 five cells are full. The cursor is not set again between the calls, yet each
// one draws in the same cells.
TEST_F(TextWindowsTest, ProgressBarFillsOnlyTheNewCells) {
  store::Window(1, 5, 21, 5);
  store::GotoXY(11, 1);
  store::TextProgress(0, 100);
  EXPECT_EQ(Row(5), "          ░░░░░░░░░░");
  store::TextProgress(50, 100);
  EXPECT_EQ(Row(5), "          █████░░░░░");
  store::TextProgress(100, 100);
  EXPECT_EQ(Row(5), "          ██████████");
}

TEST_F(TextWindowsTest, QuestionsTakeJYOrNAndEnterForTheDefault) {
  struct Case {
    std::vector<uint16_t> keys;
    char defaultKey;
    bool answer;
  };
  const Case cases[] = {
      {{0x246A}, 'N', true},           // j
      {{0x1559}, 'N', true},           // Y
      {{0x1E61, 0x316E}, 'J', false},  // a is ignored, then n
      {{0x1C0D}, 'N', false},          // Enter = default
      {{0x4800, 0x1C0D}, 'J', true},   // an extended key is ignored
  };
  for (const Case& c : cases) {
    // The keys wait in the buffer before the question opens, so TextQuestion has to accept keys
    // typed ahead, unlike TextAsk below.
    for (uint16_t k : c.keys) Type(k);
    EXPECT_EQ(store::TextQuestion("Speichern", c.defaultKey), c.answer);
    // Zero means an empty buffer: the question took all its keys, and none can answer the next
    // case.
    EXPECT_EQ(store::PeekKeyCode(), 0);
  }
  // The plain notice waits for any key and answers yes.
  Type(0x3920);
  EXPECT_TRUE(store::TextQuestion("Hinweis", ' '));
  EXPECT_EQ(Row(1), "Hintergrund");
}

TEST_F(TextWindowsTest, TextAskDropsWaitingKeysAndAsksAgainUntilTheLineStartsRight) {
  // The feeder supplies a key only when the program idles, so these keys arrive after the waiting
  // one was dropped. The line "a" is refused and asked again; "nej" counts as no by its first
  // letter, although it ends in "j".
  testing_support::KeyFeeder keys(m_.Pc());
  Type(0x246A);                                                 // a waiting "j" is not the answer
  keys.Type({0x1E61, 0x1C0D, 0x316E, 0x1265, 0x246A, 0x1C0D});  // "a", then "nej"
  EXPECT_FALSE(store::TextAsk("Prozess abbrechen"));
  EXPECT_EQ(keys.Left(), 0u);
  EXPECT_EQ(Row(1), "Hintergrund");
  keys.Type({0x1559, 0x1C0D});
  EXPECT_TRUE(store::AskText("Weiter"));
}

}  // namespace

namespace {

std::vector<std::string> asked;
bool answer = false;
// The list hook is a plain function pointer and its lambda captures nothing, so the count has to
// live outside the test.
int listCloses = 0;

int32_t positionAtAsk = -1;

// Stands in for the real question: notes the text and the store position at that moment, and
// flushes the keyboard so that no waiting key reaches the next check.
bool RecordingAsk(std::string_view question) {
  asked.emplace_back(question);
  positionAtAsk = store::StorePos();
  store::FlushKeys();
  return answer;
}

// Serves as a recognisable hook value. A key read through it would be "x", so the Esc has to come
// from the keyboard buffer.
uint8_t OtherReadKey() { return 'x'; }

TEST_F(TextWindowsTest, LoadAbortAsksOnlyForEscAndPutsEverythingBack) {
  store::StoreStartup();
  store::StoreInit();
  store::ResetChannels();
  std::vector<uint8_t> bytes(50000, 1);
  uint32_t n = 0;
  store::StoreWrite(bytes.data(), 50000, n);
  // A position away from both ends, so that a move to the end for the question and the return from
  // it both show.
  store::StoreSeek(1234);
  testing_support::ScopedStoreHooks hooks;
  testing_support::ScopedValue<void (*)()> closeList(store::CloseImageListHook,
                                                     [] { ++listCloses; });
  store::AskHook = RecordingAsk;
  store::ReadKeyHook = OtherReadKey;
  asked.clear();
  listCloses = 0;

  Type(0x1E61);  // "a": no question
  EXPECT_FALSE(store::LoadAbortCheck());
  EXPECT_TRUE(asked.empty());
  store::FlushKeys();

  answer = false;
  Type(0x011B);
  EXPECT_FALSE(store::LoadAbortCheck());
  answer = true;
  Type(0x011B);
  // Emptied so that the message compared below can only come from the confirmed abort.
  store::LastErrorText.clear();
  EXPECT_TRUE(store::LoadAbortCheck());
  EXPECT_EQ(asked, (std::vector<std::string>{"Prozess abbrechen", "Prozess abbrechen"}));
  EXPECT_EQ(store::LastErrorText, "Prozess abgebrochen");
  EXPECT_EQ(listCloses, 1);
  EXPECT_EQ(positionAtAsk, 50000) << "the question's screen save goes behind the image";

  EXPECT_EQ(store::StorePos(), 1234);
  EXPECT_EQ(store::StoreSize(), 50000);
  EXPECT_EQ(store::ReadKeyHook, OtherReadKey);
  int h = -1;
  ASSERT_TRUE(store::AllocChannel(h));
  EXPECT_EQ(h, 0) << "the channel was given back";
  store::StoreDone();
}

}  // namespace
