// Deleting and copying from the selector: one file or a marked list, the
// answer N, a list entry that is gone, and the list file consumed in every
// case.
#include "ui/file_operations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scoped_value.h"
#include "selector_fixture.h"
#include "store/hooks.h"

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

namespace {

std::vector<std::pair<int32_t, int32_t>> progress;

class CopyFile : public testing_support::SelectorTest {
 protected:
  CopyFile() { progress.clear(); }
  testing_support::ScopedValue<store::ProgressProc> progress_{
      store::ProgressHook, [](int32_t done, int32_t total) { progress.emplace_back(done, total); }};
  bool Copy(const std::string& source, const std::string& target, const std::string& keys = "") {
    Keys(keys);
    bool ok = false;
    Pc().Run([&] {
      ok = ui::CopyFile(source, target);
      return 0;
    });
    return ok;
  }
  std::string Bytes(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  uint32_t Stamp(const std::string& dosName) {
    uint32_t stamp = 0;
    Pc().Run([&] {
      auto h = Pc().Dos().Open(dosName, machine::kOpenRead);
      if (h.Ok()) {
        stamp = Pc().Dos().GetFileTime(h.value).value;
        Pc().Dos().Close(h.value);
      }
      return 0;
    });
    return stamp;
  }
};

TEST_F(CopyFile, CopiesEveryByteWithDateTimeAndTheArchiveBit) {
  MakeFile("A.TIF", 150000, 1993, 2, 3, 4, 5);  // more than two copy blocks
  { std::ofstream(Files() / "A.TIF", std::ios::binary | std::ios::in) << "head"; }
  ASSERT_TRUE(Copy("T:\\A.TIF", "T:\\B.TIF"));
  EXPECT_EQ(Bytes(Files() / "b.tif"), Bytes(Files() / "A.TIF"));
  EXPECT_EQ(Stamp("T:\\B.TIF"), Stamp("T:\\A.TIF"));
  uint8_t attributes = 0;
  Pc().Run([&] {
    attributes = Pc().Dos().GetAttributes("T:\\B.TIF").value;
    return 0;
  });
  EXPECT_TRUE(attributes & 0x20);
  // Before each block: 0, 61440 and 122880 of 150000 bytes.
  EXPECT_EQ(progress.size(), 4u);
  EXPECT_EQ(progress.at(2), std::make_pair(122880, 150000));
}

TEST_F(CopyFile, RefusesItselfAMissingSourceAndAnUnwantedOverwrite) {
  MakeFile("A.TIF", 100);
  MakeFile("B.TIF", 7);
  const std::string a = Bytes(Files() / "A.TIF");
  // Each refusal's message waits for a key.
  EXPECT_FALSE(Copy("T:\\A.TIF", "t:\\a.tif", "{Enter}"));
  EXPECT_FALSE(Copy("T:\\GONE.TIF", "T:\\C.TIF", "{Enter}"));
  EXPECT_FALSE(fs::exists(Files() / "c.tif"));
  EXPECT_FALSE(Copy("T:\\A.TIF", "T:\\B.TIF", "n"));
  EXPECT_EQ(Bytes(Files() / "A.TIF"), a);
  EXPECT_EQ(Bytes(Files() / "B.TIF"), std::string(7, 'x'));
  EXPECT_TRUE(Copy("T:\\A.TIF", "T:\\B.TIF", "j"));
  EXPECT_EQ(Bytes(Files() / "B.TIF"), a);
}

}  // namespace

namespace {

// With the progress hook the program installs (CopyFile's fixture).
class CopyFiles : public CopyFile {};

TEST_F(CopyFiles, AListEntryThatIsGoneIsReportedAndTheOthersAreCopied) {
  MakeFile("A.TIF", 20);
  MakeFile("C.TIF", 30);
  MakeDir("OUT");
  {
    std::ofstream out(Temp() / "list.tmp", std::ios::binary);
    out << "T:\\A.TIF\r\nT:\\GONE.TIF\r\nT:\\C.TIF\r\n";
  }
  // The target typed without "\"; a key after the missing file's message.
  Keys("T:\\OUT{Enter}" + Snap() + "{Enter}");
  int code = Pc().Run([&] {
    ui::CopyFiles("@W:\\LIST.TMP");
    return 0;
  });
  EXPECT_EQ(code, 0);
  bool reported = false;
  for (int y = 1; y <= 25; ++y)
    reported |= Row(0, y, 1, 80).find("T:\\GONE.TIF nicht gefunden.") != std::string::npos;
  EXPECT_TRUE(reported);
  EXPECT_EQ(fs::file_size(Files() / "OUT" / "a.tif"), 20u);
  EXPECT_EQ(fs::file_size(Files() / "OUT" / "c.tif"), 30u);
  EXPECT_FALSE(fs::exists(Temp() / "list.tmp"));
  EXPECT_EQ(ui::TargetDirectory, "T:\\OUT\\");
}

}  // namespace
