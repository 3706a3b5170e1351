// Image list files read entry by entry: blanks and blank lines, a last line
// without its line end, repetition, the temporary list of the selector, and
// a list that cannot be opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/image_list.h"
#include "driver/options.h"
#include "machine/vga.h"
#include "store/test_machine.h"
#include "store/text_screen.h"
#include "store/text_windows.h"

namespace {

using testing_support::TestMachine;

// The machine has to exist before the constructor body sets the options and the text screen,
// because members are built first. It also outlives the destructor body, so a list still open
// there can be closed while its drive exists.
class ImageList : public ::testing::Test {
 protected:
  ImageList() {
    driver::ResetOptions();
    store::TextScreenStartup();
  }
  // Ends a list that a test left open, so that the driver's global list state does not reach the
  // next test; false asks for no deletion.
  ~ImageList() override { driver::EndImageList(false); }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(tm_.Dir().Path() / name, std::ios::binary) << bytes;
  }
  // Every entry until the list has none left (at most limit).
  std::vector<std::string> Entries(size_t limit = 20) {
    std::vector<std::string> entries;
    // ListMode is asked before each read because a temporary list switches it off when it is done.
    // A repeated list never reports its end here, so only limit stops it.
    while (driver::ListMode && entries.size() < limit) {
      std::string e;
      driver::NextListEntry(e);
      entries.push_back(e);
      if (driver::ListAtEnd()) break;
    }
    return entries;
  }

  TestMachine tm_;
};

TEST_F(ImageList, BlanksAndBlankLinesAreSkippedAndTheLastLineNeedsNoLineEnd) {
  struct Case {
    const char* bytes;
    std::vector<std::string> entries;
  };
  // The last case gives one empty entry, not none, because Entries reads once before it asks for
  // the end. The Ctrl-Z literal is split because \x takes every hex digit that follows, and the B
  // of B.TIF is one.
  const Case cases[] = {
      {"A.TIF\r\nB.TIF\r\n", {"A.TIF", "B.TIF"}},
      {"A.TIF\r\nB.TIF", {"A.TIF", "B.TIF"}},
      {"  A.TIF /W3  \r\n\r\n   \r\n\tB.TIF\r\n\r\n  \r\n", {"A.TIF /W3", "B.TIF"}},
      {"A.TIF\nB.TIF\n", {"A.TIF", "B.TIF"}},
      {"A.TIF\r\n\x1A"
       "B.TIF\r\n",
       {"A.TIF"}},  // Ctrl-Z ends the text
      {"\r\n  \r\n", {""}},
  };
  for (const Case& c : cases) {
    Write("LIST.LST", c.bytes);
    driver::OpenImageList("@T:\\LIST.LST");
    EXPECT_TRUE(driver::ListMode);
    EXPECT_EQ(Entries(), c.entries) << c.bytes;
    EXPECT_TRUE(driver::ListAtEnd());
    std::string after;
    driver::NextListEntry(after);
    EXPECT_EQ(after, "");
    driver::CloseImageList();
    EXPECT_FALSE(driver::ListMode);
  }
}

TEST_F(ImageList, ARepeatedListStartsAgainAndATemporaryListIsDeletedAtItsEnd) {
  Write("LIST.LST", "A.TIF\r\nB.TIF\r\n\r\n");
  driver::RepeatList = true;
  driver::OpenImageList("@T:\\LIST.LST");
  // Seven entries are three passes of two and the first of a fourth. The blank line at the end of
  // the file must not show up as an empty entry between passes.
  EXPECT_EQ(Entries(7), (std::vector<std::string>{"A.TIF", "B.TIF", "A.TIF", "B.TIF", "A.TIF",
                                                  "B.TIF", "A.TIF"}));
  EXPECT_TRUE(driver::ListMode);

  // A list of the selector is never repeated and goes when it is done.
  driver::OpenImageList("@T:\\LIST.LST");
  // RepeatList is still on from above, so two entries instead of twenty show that TempList takes
  // precedence.
  driver::TempList = true;
  EXPECT_EQ(Entries(), (std::vector<std::string>{"A.TIF", "B.TIF"}));
  EXPECT_FALSE(driver::ListMode);
  EXPECT_FALSE(driver::TempList);
  EXPECT_FALSE(std::filesystem::exists(tm_.Dir().Path() / "LIST.LST"));
}

TEST_F(ImageList, StoppingATemporaryListDeletesItAndAPlainListStays) {
  Write("TEMP.LST", "A.TIF\r\nB.TIF\r\n");
  driver::OpenImageList("@T:\\TEMP.LST");
  std::string e;
  driver::NextListEntry(e);
  driver::EndImageList(false);
  EXPECT_FALSE(driver::ListMode);
  EXPECT_TRUE(std::filesystem::exists(tm_.Dir().Path() / "TEMP.LST"));
  driver::OpenImageList("@T:\\TEMP.LST");
  driver::TempList = true;
  driver::NextListEntry(e);
  // The flag passed decides about the file: false above left it in place, while TempList is true
  // here and the file goes. The flag itself must be cleared too, or the next plain list would
  // count as temporary.
  driver::EndImageList(driver::TempList);
  EXPECT_FALSE(std::filesystem::exists(tm_.Dir().Path() / "TEMP.LST"));
  EXPECT_FALSE(driver::TempList);
}

TEST_F(ImageList, AnAbortedLoadStopsTheList) {
  Write("TEMP.LST", "A.TIF\r\nB.TIF\r\n");
  driver::OpenImageList("@T:\\TEMP.LST");
  driver::TempList = true;
  ASSERT_NE(store::CloseImageListHook, nullptr);
  // The store layer stops a list through this hook. With TempList set, that also deletes the file.
  store::CloseImageListHook();
  EXPECT_FALSE(driver::ListMode);
  EXPECT_FALSE(std::filesystem::exists(tm_.Dir().Path() / "TEMP.LST"));
}

TEST_F(ImageList, AListThatCannotBeOpenedEndsTheProgram) {
  // OpenImageList ends the program instead of returning an error, so it runs inside Run, which
  // hands back the exit code.
  int code = tm_.Run([] { driver::OpenImageList("@T:\\MISSING.LST"); });
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(driver::ListMode);
  bool said = false;
  for (const std::string& line : tm_.Pc().Adapter().TextLines())
    said |=
        line.find("Zugriff auf Listendatei T:\\MISSING.LST nicht möglich.") != std::string::npos;
  EXPECT_TRUE(said);
}

}  // namespace
