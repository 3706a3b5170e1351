/*
 * Checks the small services around the store: error texts, heap requests, text and time helpers,
 * temporary names and path handling. Tests that touch memory, the clock or files build their own
 * machine, whose drive T: is a fresh host directory, so results can be checked through DOS paths
 * and on the host alike. Failures are reported through shared globals such as LastErrorText and
 * OutOfMemory, which is why tests set them before the call they check.
 */
#include "store/services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "machine/cp437.h"
#include "machine/dos.h"
#include "scoped_value.h"
#include "store/files.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/test_machine.h"

namespace {

using testing_support::TestMachine;
using testing_support::TestMachineOptions;

TEST(DosErrorText, GivesTheGermanTextOfEachNumber) {
  struct Case {
    int16_t code;
    std::string text;
  };
  // Several numbers may share one text, such as 5 and 162 or 19 and 150. A number without a text
  // of its own, negative ones included, is put into a general message. Texts with umlauts are
  // compared in code page 437.
  const Case cases[] = {
      {2, "Datei nicht gefunden"},
      {3, "Pfad nicht gefunden"},
      {5, "Zugriff verweigert"},
      {162, "Zugriff verweigert"},
      {8, "Nicht genügend Speicher"_cp437.Str()},
      {15, "Ungültiges Laufwerk"_cp437.Str()},
      {18, "Keine weiteren Dateien"},
      {19, "Disk schreibgeschützt"_cp437.Str()},
      {150, "Disk schreibgeschützt"_cp437.Str()},
      {100, "Lesefehler"},
      {101, "Schreibfehler - Disk voll?"},
      {105, "Schreiben in Datei nicht möglich"_cp437.Str()},
      {152, "Laufwerk nicht bereit"},
      {4, "DOS-Fehler Nr. 4"},
      {-7, "DOS-Fehler Nr. -7"},
  };
  for (const Case& c : cases) {
    // Cleared so that the text of the case before cannot pass for this one.
    store::LastErrorText.clear();
    EXPECT_TRUE(store::DosErrorText(c.code));
    EXPECT_EQ(store::LastErrorText, c.text) << c.code;
  }
  store::LastErrorText = "vorher";
  // Zero is no error: the result is false and the earlier text stays.
  EXPECT_FALSE(store::DosErrorText(0));
  EXPECT_EQ(store::LastErrorText, "vorher");
}

TEST(TryGetMem, ReportsTooLittleMemoryWithTheGermanText) {
  TestMachine m(TestMachineOptions{.heapBytes = 100000});
  void* block = nullptr;
  // The flag is global and may still be set from an earlier failure.
  store::OutOfMemory = false;
  ASSERT_TRUE(store::TryGetMem(block, 60000));
  void* second = nullptr;
  // About 40000 of the 100000 bytes are left, too few for a second block; once the first is freed
  // the same request succeeds.
  EXPECT_FALSE(store::TryGetMem(second, 60000));
  EXPECT_EQ(second, nullptr);
  EXPECT_TRUE(store::OutOfMemory);
  EXPECT_EQ(store::LastErrorText, "Nicht genügend Speicher"_cp437.Str());
  store::FreeMem(block);
  EXPECT_TRUE(store::TryGetMem(second, 60000));
  store::FreeMem(second);
}

TEST(TextHelpers, UpperCaseTouchesOnlyAToZ) {
  // The umlauts lie outside A to Z and keep their case.
  EXPECT_EQ(store::UpperStr("abc xyz 09 äöü"_cp437.Str()), "ABC XYZ 09 äöü"_cp437.Str());
  // Written as a subtraction because 2147483648 does not fit an int, so its negation would not be
  // an int either.
  EXPECT_EQ(store::IntToStr(-2147483647 - 1), "-2147483648");
}

TEST(TimeHelpers, WaitMsLetsTheClockAdvanceByThatMuch) {
  TestMachine m;
  int32_t before = store::TimeHundredths();
  store::WaitMs(1500);
  int32_t after = store::TimeHundredths();
  // 1500 ms are 150 hundredths; up to 2 more are allowed for the clock's steps.
  EXPECT_GE(after - before, 150);
  EXPECT_LE(after - before, 152);
}

// Twelve characters, the full length of an 8.3 name.
const std::regex kTempName(R"(~[0-9]{7}\.TMP)");

// Without a backslash find_last_of gives npos, and npos + 1 is 0, so the whole string comes back.
std::string NamePart(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

TEST(MakeTempName, ChoosesAFreshNameInTempAndLeavesNoFile) {
  TestMachine m;
  store::PString name;
  store::MakeTempName(name, 16384);
  EXPECT_EQ(name.substr(0, 3), "T:\\");
  EXPECT_TRUE(std::regex_match(NamePart(name), kTempName)) << name;
  EXPECT_EQ(m.Dir().Files(), std::vector<std::string>{"prog"});

  // A name that exists is never taken over.
  store::PString second;
  store::MakeTempName(second, 0);
  EXPECT_NE(second, name);
}

TEST(MakeTempName, CreatesAMissingTempDirectory) {
  TestMachine m(TestMachineOptions{.temp = "T:\\NEU"});
  store::PString name;
  store::MakeTempName(name, 100);
  EXPECT_EQ(name.substr(0, 7), "T:\\NEU\\");
  // The host directory carries the name in lower case although DOS gave it in capitals.
  EXPECT_TRUE(std::filesystem::is_directory(m.Dir().Path() / "neu"));
  EXPECT_TRUE(std::filesystem::is_empty(m.Dir().Path() / "neu"));
}

TEST(MakeTempName, UsesTheCurrentDirectoryWhenTempAndTmpAreUnset) {
  TestMachine m(TestMachineOptions{.temp = ""});
  store::PString name;
  store::MakeTempName(name, 100);
  // The whole name must match, so any drive or directory in front of it would fail.
  EXPECT_TRUE(std::regex_match(name, kTempName)) << name;
}

// A directory no one may write in, not even root: /sys. As drive C: it
// also closes the way out through "C:\".
TEST(MakeTempName, AnUnwritableDirectoryEndsWithTheFiveLineReport) {
  ASSERT_TRUE(std::filesystem::exists("/sys/kernel"))
      << "needs sysfs at /sys (in a chroot, bind-mount it)";
  machine::MachineConfig config;
  config.drives['C'] = "/sys";
  config.environment["TEMP"] = "C:\\KERNEL";
  config.mirrorStdout = false;
  machine::Machine pc(config);
  // Static, so that the lambda below can reach it without a capture; it is cleared because a
  // repeated run would find the old lines.
  static std::vector<std::string> lines;
  lines.clear();
  testing_support::ScopedValue<store::ShowTextProc> showLine(
      store::ShowLineHook, [](std::string_view text) { lines.emplace_back(text); });
  int code = pc.Run([] {
    store::PString name;
    store::MakeTempName(name, 16384);
    // Reached only if MakeTempName returns; the exit code 1 expected below shows that it ended the
    // program instead.
    return 0;
  });
  EXPECT_EQ(code, 1);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Fehler Nr. 5 beim Anlegen der temporären Datei im Verzeichnis"_cp437.Str());
  // The report names the root, the last directory tried, and not the one TEMP asked for.
  EXPECT_EQ(lines[1], "C:\\");
  EXPECT_EQ(lines[2], "Mögliche Ursachen:"_cp437.Str());
  EXPECT_EQ(lines[3],
            "DOS-Environment Variable TEMP auf ungültiges Verzeichnis gesetzt oder"_cp437.Str());
  EXPECT_EQ(lines[4], "zuwenig Speicherplatz / Laufwerk schreibgeschützt."_cp437.Str());
}

TEST(Files, ExistenceDirectoriesAndFullPaths) {
  TestMachine m;
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // looked up.
  std::ofstream(m.Dir().Path() / "bild.tif") << "x";
  std::filesystem::create_directories(m.Dir().Path() / "fotos");
  EXPECT_TRUE(store::FileExists("T:\\BILD.TIF"));
  EXPECT_TRUE(store::FileExists("bild.tif"));
  EXPECT_FALSE(store::FileExists("T:\\NICHTDA.TIF"));
  EXPECT_TRUE(store::IsDirectory("T:\\FOTOS"));
  EXPECT_TRUE(store::IsDirectory("T:\\FOTOS\\"));
  EXPECT_TRUE(store::IsDirectory("fotos/"));
  EXPECT_FALSE(store::IsDirectory("T:\\BILD.TIF"));
  EXPECT_FALSE(store::IsDirectory("T:\\NICHTDA"));

  EXPECT_EQ(store::ExpandPath("bild.tif"), "T:\\BILD.TIF");
  // The "." and ".." steps are resolved, and the result has its drive and is in capitals.
  EXPECT_EQ(store::ExpandPath("fotos\\..\\.\\bild.tif"), "T:\\BILD.TIF");
  EXPECT_EQ(store::ExpandPath("T:\\FOTOS\\"), "T:\\FOTOS\\");
  store::PString dir, name, ext;
  // The directory keeps its last backslash and the extension its dot, so the three parts joined
  // give the path again.
  store::SplitPath("T:\\FOTOS\\URLAUB.JPG", dir, name, ext);
  EXPECT_EQ(dir, "T:\\FOTOS\\");
  EXPECT_EQ(name, "URLAUB");
  EXPECT_EQ(ext, ".JPG");
}

TEST(Files, ProgramAndConfigurationDirectory) {
  TestMachine m;
  store::DirectoriesStartup();
  store::PString path = m.Pc().Dos().ProgramPath();
  // The + 1 keeps the backslash, so a file name can be appended directly.
  EXPECT_EQ(store::ProgramDir, path.substr(0, path.find_last_of('\\') + 1));
  EXPECT_EQ(store::ProgramDir.back(), '\\');
  EXPECT_EQ(store::ConfigDir, store::ProgramDir);
}

}  // namespace
