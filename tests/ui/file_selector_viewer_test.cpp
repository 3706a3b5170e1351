// The viewer's selector: its masks and window, and its function keys going
// to the file operations and the set-up dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scoped_value.h"
#include "selector_fixture.h"
#include "ui/file_selector_viewer.h"

namespace {

using testing_support::SelectorTest;

// The hook lambdas capture nothing, so they log here in call order; comparing the whole vector
// therefore checks order as well as arguments.
std::vector<std::string> events;

class ViewerSelector : public SelectorTest {
 protected:
  ViewerSelector() { events.clear(); }

  testing_support::ScopedValue<decltype(ui::DeleteFilesHook)> delete_{
      ui::DeleteFilesHook, [](const store::PString& n) { events.push_back("delete " + n); }};
  testing_support::ScopedValue<decltype(ui::CopyFilesHook)> copy_{
      ui::CopyFilesHook, [](const store::PString& n) { events.push_back("copy " + n); }};
  testing_support::ScopedValue<decltype(ui::MoveFilesHook)> move_{
      ui::MoveFilesHook, [](const store::PString& n) { events.push_back("move " + n); }};
  testing_support::ScopedValue<decltype(ui::SetupDialogHook)> setup_{
      ui::SetupDialogHook, [] { events.push_back("setup"); }};

  // Keys must run first: it installs the front end that feeds the script to the machine. The
  // lambda fills result by reference, and the exit code is dropped.
  std::string Run(const std::string& keys) {
    Keys(keys);
    std::string result;
    Pc().Run([&] {
      result = ui::SelectImageFile(std::string("T:\\") + ui::kImageMasks);
      return 0;
    });
    return result;
  }
};

TEST_F(ViewerSelector, FunctionKeysReachTheFileOperationsAndTheSetUpDialog) {
  MakeFile("a.gif");
  MakeFile("b.jpg");
  MakeFile("c.txt");
  std::string s0 = Snap();
  // F2 and F3 act on A.GIF, Down moves to B.JPG for F4, and Enter returns it; the keys <=>@ log no
  // event.
  EXPECT_EQ(Run("{F2}{F3}{Down}{F4}{F6}<=>@" + s0 + "{Enter}"), "T:\\B.JPG");
  EXPECT_EQ(events, (std::vector<std::string>{"delete T:\\A.GIF", "copy T:\\A.GIF",
                                              "move T:\\B.JPG", "setup"}));
  // Only the image files, in the right part of the screen.
  EXPECT_EQ(Row(0, 6, 45, 80).find("║A        GIF"), 0u);
  EXPECT_EQ(Row(0, 7, 45, 80).find("║B        JPG"), 0u);
  // C.TXT would stand here as the third entry; the row is blank between its borders.
  EXPECT_EQ(Row(0, 8, 45, 80), "║                                  ║");
  EXPECT_EQ(Row(0, 24, 44, 44), " ");

  ui::LastHighlight = ui::kForgetHighlight;
  events.clear();
  // With entries marked by the spaces, F2 calls the hook once, passing an @ name on W:, the TEMP
  // drive, instead of a file under T:.
  std::string marked = Run("  {F2}{Esc}");
  EXPECT_EQ(marked, "");
  ASSERT_EQ(events.size(), 1u);
  // Eleven characters cover "delete " (7) and "@W:\" (4); the rest of the name is left open.
  EXPECT_EQ(events[0].substr(0, 11), "delete @W:\\");
}

}  // namespace
