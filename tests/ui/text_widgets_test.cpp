// The text-mode line editor and list: the editor's keys on a proposal, and
// the list window's geometry, its moves and its answer.
#include "ui/text_widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "selector_fixture.h"

namespace {

using testing_support::SelectorTest;

class TextWidgets : public SelectorTest {
 protected:
  // Runs EditTextField on the proposal with the keys; the text and result.
  std::pair<std::string, bool> Edit(const std::string& proposal, int maxLength,
                                    const std::string& keys) {
    Keys(keys);
    std::string text = proposal;
    bool ok = false;
    Pc().Run([&] {
      ok = ui::EditTextField("Name: ", maxLength, text, nullptr);
      return 0;
    });
    return {text, ok};
  }
  int Choose(const std::vector<std::string>& entries, int spacing, int preselected,
             const std::string& keys) {
    Keys(keys);
    int chosen = 0;
    Pc().Run([&] {
      chosen = ui::ChooseFromList("─ Ausgabe auf ─"_cp437.Str(), entries, spacing, preselected);
      return 0;
    });
    return chosen;
  }
};

TEST_F(TextWidgets, TheEditorReplacesOrEditsTheProposal) {
  struct Case {
    const char* proposal;
    int maxLength;
    const char* keys;
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"ABC", 10, "{Enter}", "ABC", true},          // Enter keeps the proposal
      {"ABC", 10, "xy{Enter}", "xy", true},         // typing replaces it
      {"ABC", 10, "{Left}X{Enter}", "ABXC", true},  // cursor keys edit it
      {"ABC", 10, "{Home}{Right}{Right}{Right}{Right}D{Enter}", "ABCD", true},
      {"ABC", 10, "{Del}Z{Enter}", "Z", true},  // Del as first key clears
      {"ABC", 10, "{Home}{Del}{Enter}", "BC", true},
      {"ABC", 10, "{End}{Backspace}{Backspace}{Enter}", "A", true},
      {"ABC", 10, "{Left}{Ctrl-Y}Q{Enter}", "Q", true},
      {"ABC", 3, "{Home}Z{Enter}", "ZAB", true},  // the last gives way
      {"ABC", 3, "{End}Z{Enter}", "ABZ", true},
      {"ABC", 10, "xy{Esc}", "ABC", false},  // Esc keeps the old text
      {"J", 1, "{Left}n", "n", true},        // one character ends it
  };
  for (const Case& c : cases) {
    auto [text, ok] = Edit(c.proposal, c.maxLength, c.keys);
    EXPECT_EQ(text, c.text) << c.keys;
    EXPECT_EQ(ok, c.ok) << c.keys;
  }
}

TEST_F(TextWidgets, TheListIsCentredAndMovesRoundTheEnds) {
  const std::vector<std::string> entries = {"Abbruch", "Drucker", "Bildschirm"};
  const std::string s0 = Snap();
  EXPECT_EQ(Choose(entries, 1, 3, s0 + "{Enter}"), 3);
  // Title 15 wide: columns 31 to 49; three entries a line apart: rows 9 to 17,
  // the first two columns right of and two rows below the corner.
  EXPECT_EQ(Row(0, 9, 31, 49), "╔═─ Ausgabe auf ─═╗");
  EXPECT_EQ(Row(0, 11, 31, 49), "║ Abbruch         ║");
  EXPECT_EQ(Row(0, 12, 31, 49), "║                 ║");
  EXPECT_EQ(Row(0, 13, 31, 49), "║ Drucker         ║");
  EXPECT_EQ(Row(0, 15, 31, 49), "║ Bildschirm      ║");
  EXPECT_EQ(Row(0, 17, 31, 49), "╚═════════════════╝");
  EXPECT_EQ(Choose(entries, 1, 3, "{Down}{Enter}"), 1);
  EXPECT_EQ(Choose(entries, 1, 1, "{Up}{Enter}"), 3);
  EXPECT_EQ(Choose(entries, 1, 2, "{End}{Home}{Right}{Enter}"), 2);
  EXPECT_EQ(Choose(entries, 1, 2, "x{Esc}{Left}{Enter}"), 1);  // no cancel
}

TEST_F(TextWidgets, MoreThanTwentyEntriesStandInTwoColumns) {
  std::vector<std::string> entries;
  for (int i = 1; i <= 25; ++i) entries.push_back("E" + std::to_string(100 + i).substr(1));
  const std::string s0 = Snap();
  EXPECT_EQ(Choose(entries, 0, 14, s0 + "{Enter}"), 14);
  // 13 rows a column from row 7; the second column 5 characters to the right.
  const std::string top = Row(0, 5, 1, 80);
  const size_t left = top.find("╔");
  ASSERT_NE(left, std::string::npos);
  const int x = static_cast<int>(cp437::FromUtf8(top.substr(0, left)).size()) + 1;
  EXPECT_EQ(Row(0, 7, x + 2, x + 4), "E01");
  EXPECT_EQ(Row(0, 19, x + 2, x + 4), "E13");
  EXPECT_EQ(Row(0, 7, x + 7, x + 9), "E14");
  EXPECT_EQ(Row(0, 18, x + 7, x + 9), "E25");
}

}  // namespace
