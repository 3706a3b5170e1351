// Deleting from the selector: one file or a marked list, the answer N, a
// list entry that is gone, and the list file consumed in every case.
#include "ui/file_operations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "selector_fixture.h"

namespace {

namespace fs = std::filesystem;

class DeleteFiles : public testing_support::SelectorTest {
 protected:
  void Delete(const std::string& operand, const std::string& keys) {
    Keys(keys);
    Pc().Run([&] {
      ui::DeleteFiles(operand);
      return 0;
    });
  }
  // A list file in TEMP naming the paths, with blank lines and blanks around.
  std::string List(const std::vector<std::string>& paths) {
    std::ofstream out(Temp() / "list.tmp", std::ios::binary);
    for (const std::string& p : paths) out << "  " << p << " \r\n\r\n";
    return "@W:\\LIST.TMP";
  }
  bool Exists(const std::string& name) const { return fs::exists(Files() / name); }
};

TEST_F(DeleteFiles, OneFileGoesOnlyAfterYes) {
  MakeFile("A.TIF");
  Delete("T:\\A.TIF", "{Enter}");  // the default answer is N
  EXPECT_TRUE(Exists("A.TIF"));
  Delete("T:\\A.TIF", "j");
  EXPECT_FALSE(Exists("A.TIF"));
}

TEST_F(DeleteFiles, AListIsConsumedAndAMissingEntryIsReported) {
  MakeFile("A.TIF");
  MakeFile("B.TIF");
  MakeFile("C.TIF");
  std::string list = List({"T:\\A.TIF", "T:\\GONE.TIF", "T:\\C.TIF"});
  // Yes, then a key for "Löschen nicht möglich!".
  Delete(list, "j" + Snap() + "{Enter}");
  EXPECT_FALSE(Exists("A.TIF"));
  EXPECT_TRUE(Exists("B.TIF"));
  EXPECT_FALSE(Exists("C.TIF"));
  EXPECT_FALSE(fs::exists(Temp() / "list.tmp"));
  bool reported = false;
  for (int y = 1; y <= 25; ++y)
    reported |= Row(0, y, 1, 80).find("Löschen nicht möglich!") != std::string::npos;
  EXPECT_TRUE(reported);
}

TEST_F(DeleteFiles, NoOnAListKeepsTheFilesButRemovesTheList) {
  MakeFile("A.TIF");
  Delete(List({"T:\\A.TIF"}), "n");
  EXPECT_TRUE(Exists("A.TIF"));
  EXPECT_FALSE(fs::exists(Temp() / "list.tmp"));
}

}  // namespace
