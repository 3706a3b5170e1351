// F3 copy and F4 rename/move in the file selector of the real quoll binary,
// headless, on real host folders: D: holds the pictures (the current
// directory), E: another folder. The fault runs turn F: into a small full
// tmpfs and R: into a read-only mount, and every byte of every source is
// checked afterwards; so is the configuration that a full or read-only
// program directory keeps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "configured_home.h"
#include "e2e/shell_run.h"
#include "store/test_machine.h"

namespace {

namespace fs = std::filesystem;

class FileOperationsFromTheShell : public ::testing::Test {
 protected:
  FileOperationsFromTheShell() {
    for (const char* sub : {"pics", "other", "full", "ro", "tmp", "home"})
      fs::create_directories(Dir() / sub);
    testing_support::ConfigureHome(Dir() / "home");
  }
  const fs::path& Dir() const { return dir_.Path(); }
  fs::path Pics() const { return Dir() / "pics"; }
  fs::path Other() const { return Dir() / "other"; }

  // size bytes of noise, last written on 3 Feb 1993 at 04:05:06.
  std::string MakeFile(const fs::path& file, size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    std::ofstream(file, std::ios::binary) << bytes;
    const std::string touch = "touch -d '1993-02-03 04:05:06' '" + file.string() + "'";
    EXPECT_EQ(std::system(touch.c_str()), 0);
    return bytes;
  }
  static std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static time_t Mtime(const fs::path& file) {
    struct stat st {};
    return stat(file.c_str(), &st) == 0 ? st.st_mtime : 0;
  }
  std::string TextSnap(const std::string& name) const {
    return "{text " + (Dir() / (name + ".txt")).string() + "}";
  }
  std::string Text(const std::string& name) const { return Bytes(Dir() / (name + ".txt")); }

  // The viewer with no image: the selector on D:. With faults, F: is a
  // 64 KB tmpfs and R: read-only (or the program directory is, with
  // `faultyHome`: "full" or "ro").
  e2e::RunResult Run(const std::string& keys, bool faults = false,
                     const std::string& faultyHome = "") {
    const fs::path home = faultyHome.empty() ? Dir() / "home" : Dir() / faultyHome;
    std::string command = "cd '" + Pics().string() + "' && ";
    if (faults || !faultyHome.empty()) {
      command += std::string(faultyHome == "full" ? "FILL=1 " : "") +
                 "'" QUOLL_SOURCE_DIR "/tests/e2e/with_fault_mounts.sh' '" +
                 (Dir() / "full").string() + "' 64 '" + (Dir() / "ro").string() + "' ";
    }
    command += "env QUOLL_DISPLAY=none QUOLL_KEYS='" + keys +
               "' QUOLL_DRIVES='D=" + Pics().string() + ";E=" + Other().string() +
               ";F=" + (Dir() / "full").string() + ";R=" + (Dir() / "ro").string() +
               "' QUOLL_HOME='" + home.string() + "' TMPDIR='" + (Dir() / "tmp").string() +
               "' '" QUOLL_BINARY "' 2>/dev/null";
    return e2e::RunShell(command);
  }
  bool TempIsEmpty() const { return fs::is_empty(Dir() / "tmp"); }

  testing_support::TempDir dir_;
};

TEST_F(FileOperationsFromTheShell, CopyKeepsEveryByteTheDateAndReadOnlyAndAsksBeforeReplacing) {
  const std::string a = MakeFile(Pics() / "A.TIF", 150000, 1);
  const std::string b = MakeFile(Pics() / "B.TIF", 3000, 2);
  fs::permissions(Pics() / "B.TIF", fs::perms::owner_read | fs::perms::group_read);
  // A under a new name to E:\; B under its own name to "E:" (a bare drive
  // gets no "\"); A again onto B's copy, which N keeps.
  const std::string keys =
      "{F3}KOPIE.TIF{Enter}E:\\{Enter}"
      "B{F3}{Enter}E:{Enter}" +
      TextSnap("asked") + "A{F3}B.TIF{Enter}{Enter}N{Esc}";
  ASSERT_EQ(Run(keys).exitCode, 0);
  EXPECT_EQ(Bytes(Other() / "kopie.tif"), a);
  EXPECT_EQ(Mtime(Other() / "kopie.tif"), Mtime(Pics() / "A.TIF"));
  EXPECT_EQ(Bytes(Other() / "b.tif"), b);
  EXPECT_EQ(Mtime(Other() / "b.tif"), Mtime(Pics() / "B.TIF"));
  EXPECT_EQ(fs::status(Other() / "b.tif").permissions() & fs::perms::owner_write, fs::perms::none)
      << "the copy of a read-only file is read-only";
  EXPECT_EQ(Bytes(Pics() / "A.TIF"), a);
  EXPECT_EQ(Bytes(Pics() / "B.TIF"), b);
}

TEST_F(FileOperationsFromTheShell, AMarkedListIsCopiedWithAnUnreadableFileReportedAndTheRestDone) {
  const std::string a = MakeFile(Pics() / "A.TIF", 2000, 3);
  const std::string b = MakeFile(Pics() / "B.TIF", 2000, 4);
  const std::string c = MakeFile(Pics() / "C.TIF", 70000, 5);
  fs::permissions(Pics() / "B.TIF", fs::perms::none);
  // Space marks A, B and C; F3 copies the list to E:\; B's message waits
  // for a key.
  const std::string keys =
      "   {F3}" + TextSnap("window") + "E:\\{Enter}" + TextSnap("report") + "{Enter}{Esc}";
  ASSERT_EQ(Run(keys).exitCode, 0);
  EXPECT_NE(Text("window").find(" Kopieren als: *.*"), std::string::npos) << Text("window");
  EXPECT_NE(Text("report").find("B.TIF nicht gefunden."), std::string::npos) << Text("report");
  EXPECT_EQ(Bytes(Other() / "a.tif"), a);
  EXPECT_EQ(Bytes(Other() / "c.tif"), c);
  EXPECT_FALSE(fs::exists(Other() / "b.tif"));
  fs::permissions(Pics() / "B.TIF", fs::perms::owner_read);
  EXPECT_EQ(Bytes(Pics() / "B.TIF"), b);
  EXPECT_TRUE(TempIsEmpty()) << "the list file is consumed";
}

TEST_F(FileOperationsFromTheShell, RenameInPlaceAndMoveToAnotherDriveKeepTheFileWhole) {
  const std::string a = MakeFile(Pics() / "A.TIF", 5000, 6);
  const std::string b = MakeFile(Pics() / "B.TIF", 130000, 7);
  // A renamed in its folder; B moved to E:, where DOS cannot rename (error
  // 17) and the file is copied and the source deleted.
  const std::string keys = "{F4}NEU.TIF{Enter}B{F4}E:\\B.TIF{Enter}{Esc}";
  ASSERT_EQ(Run(keys).exitCode, 0);
  EXPECT_FALSE(fs::exists(Pics() / "A.TIF"));
  EXPECT_EQ(Bytes(Pics() / "neu.tif"), a);
  EXPECT_FALSE(fs::exists(Pics() / "B.TIF"));
  EXPECT_EQ(Bytes(Other() / "b.tif"), b);
  struct stat st {};
  ASSERT_EQ(stat((Other() / "b.tif").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, Mtime(Pics() / "neu.tif")) << "the moved file keeps its date and time";
}

TEST_F(FileOperationsFromTheShell, AMarkedListMovesIntoTheDirectoryTypedAndNoTargetMovesNothing) {
  const std::string a = MakeFile(Pics() / "A.TIF", 1000, 8);
  const std::string b = MakeFile(Pics() / "B.TIF", 1000, 9);
  const std::string c = MakeFile(Pics() / "C.TIF", 1000, 10);
  // Marks on A and B; an empty answer to "Verschieben nach " does nothing.
  ASSERT_EQ(Run("  {F4}" + TextSnap("asked") + "{Enter}{Esc}").exitCode, 0);
  EXPECT_NE(Text("asked").find("Verschieben nach"), std::string::npos) << Text("asked");
  EXPECT_EQ(Bytes(Pics() / "A.TIF"), a);
  EXPECT_EQ(Bytes(Pics() / "B.TIF"), b);
  // Then E: (a bare drive).
  ASSERT_EQ(Run("  {F4}E:{Enter}{Esc}").exitCode, 0);
  EXPECT_EQ(Bytes(Other() / "a.tif"), a);
  EXPECT_EQ(Bytes(Other() / "b.tif"), b);
  EXPECT_FALSE(fs::exists(Pics() / "A.TIF"));
  EXPECT_FALSE(fs::exists(Pics() / "B.TIF"));
  EXPECT_EQ(Bytes(Pics() / "C.TIF"), c);
  EXPECT_TRUE(TempIsEmpty());
}

TEST_F(FileOperationsFromTheShell, NoToDeletingAMarkedListKeepsEveryFileAndRemovesTheList) {
  const std::string a = MakeFile(Pics() / "A.TIF", 100, 18);
  const std::string b = MakeFile(Pics() / "B.TIF", 100, 19);
  ASSERT_EQ(Run("  {F2}" + TextSnap("asked") + "N{Esc}").exitCode, 0);
  EXPECT_NE(Text("asked").find("Selektierte Dateien löschen"), std::string::npos) << Text("asked");
  EXPECT_EQ(Bytes(Pics() / "A.TIF"), a);
  EXPECT_EQ(Bytes(Pics() / "B.TIF"), b);
  EXPECT_TRUE(TempIsEmpty());
}

// The pictures folder is C:\...\PICS and D:\ at once: a copy or move onto
// the file by the other drive letter, or in lower case, is the file itself.
TEST_F(FileOperationsFromTheShell, CopyingOrMovingAFileOntoItselfByAnotherSpellingIsRefused) {
  const std::string a = MakeFile(Pics() / "A.TIF", 90000, 11);
  const std::string keys = "{F3}a.tif{Enter}D:\\{Enter}" + TextSnap("refused") +
                           "{Enter}{F4}d:\\a.tif{Enter}{F4}D:\\PICS\\..\\A.TIF{Enter}{Esc}";
  ASSERT_EQ(Run(keys).exitCode, 0);
  EXPECT_NE(Text("refused").find("Kopieren nicht möglich."), std::string::npos) << Text("refused");
  EXPECT_EQ(Bytes(Pics() / "A.TIF"), a);
  EXPECT_EQ(std::distance(fs::directory_iterator(Pics()), fs::directory_iterator()), 1);
}

// DOS refuses to move a directory into another one with error 5; the
// program tries a copy instead, which cannot open a directory: both are
// reported and the directory stays with what it holds.
TEST_F(FileOperationsFromTheShell, AccessDeniedIsRetriedAsACopyAndAFailedCopyLosesNothing) {
  fs::create_directories(Pics() / "SUB");
  fs::create_directories(Pics() / "ZIEL");
  const std::string inside = MakeFile(Pics() / "SUB" / "X.TIF", 100, 12);
  MakeFile(Pics() / "A.TIF", 10, 13);
  const std::string keys = "{Up}{Up}{F4}ZIEL\\SUB{Enter}" + TextSnap("copy") + "{Enter}" +
                           TextSnap("error") + "{Enter}{Esc}";
  ASSERT_EQ(Run(keys).exitCode, 0);
  EXPECT_NE(Text("copy").find("SUB nicht gefunden."), std::string::npos) << Text("copy");
  EXPECT_NE(Text("error").find("Fehler beim Umbenennen"), std::string::npos) << Text("error");
  EXPECT_EQ(Bytes(Pics() / "SUB" / "X.TIF"), inside);
  EXPECT_FALSE(fs::exists(Pics() / "ZIEL" / "sub"));
}

// F: is a 64 KB tmpfs: the copy of a larger file fails with "Laufwerk
// voll." and leaves nothing there; so does a move, whose source stays.
TEST_F(FileOperationsFromTheShell, OnAFullDiskCopyAndMoveLeaveNoPartialFileAndKeepTheSources) {
  const std::string a = MakeFile(Pics() / "A.TIF", 200000, 14);
  const std::string b = MakeFile(Pics() / "B.TIF", 100000, 15);
  const std::string keys = "{F3}{Enter}F:\\{Enter}" + TextSnap("full") + "{Enter}" +
                           "B{F4}F:\\B.TIF{Enter}{Enter}" + TextSnap("move") + "{Enter}{Esc}";
  const e2e::RunResult r = Run(keys, true);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(Text("full").find("Laufwerk voll."), std::string::npos) << Text("full");
  EXPECT_NE(Text("move").find("Fehler beim Umbenennen"), std::string::npos) << Text("move");
  EXPECT_TRUE(fs::is_empty(Dir() / "full"));
  EXPECT_EQ(Bytes(Pics() / "A.TIF"), a);
  EXPECT_EQ(Bytes(Pics() / "B.TIF"), b);
}

// R: is mounted read-only: a copy to it cannot create its target; a move
// from it copies the file and then cannot delete the source, which stays
// whole, and says so.
TEST_F(FileOperationsFromTheShell, OnAReadOnlyMountNothingIsLostEitherWay) {
  const std::string a = MakeFile(Pics() / "A.TIF", 5000, 16);
  const std::string r = MakeFile(Dir() / "ro" / "R.TIF", 80000, 17);
  const std::string keys = "{F3}{Enter}R:\\{Enter}" + TextSnap("create") + "{Enter}" +
                           "{Ctrl-R}R{F4}D:\\R.TIF{Enter}" + TextSnap("move") + "{Enter}{Esc}";
  const e2e::RunResult run = Run(keys, true);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(Text("create").find("Fehler beim Schreiben von R:\\A.TIF."), std::string::npos)
      << Text("create");
  EXPECT_NE(Text("move").find("Fehler beim Umbenennen"), std::string::npos) << Text("move");
  EXPECT_EQ(Bytes(Dir() / "ro" / "R.TIF"), r);
  EXPECT_FALSE(fs::exists(Dir() / "ro" / "a.tif"));
  EXPECT_EQ(Bytes(Pics() / "A.TIF"), a);
  EXPECT_EQ(Bytes(Pics() / "r.tif"), r) << "the copy is whole";
}

// The program directory on a full tmpfs, then on a read-only mount: the
// set-up dialog from F6 cannot write, says why and ends with exit code 1,
// and the configuration there stays as it was.
TEST_F(FileOperationsFromTheShell, AConfigurationThatCannotBeWrittenKeepsTheOldFile) {
  std::string keys = "{F6}J";
  for (int i = 0; i < 36; ++i) keys += "{Enter}";  // the defaults of the VESA machine
  const std::pair<std::string, std::string> cases[] = {
      {"full", "Schreibfehler - Disk voll?"},
      {"ro", "Disk schreibgeschützt"},
  };
  for (const auto& [home, dosError] : cases) {
    SCOPED_TRACE(home);
    testing_support::ConfigureHome(Dir() / home);
    const std::string before = Bytes(Dir() / home / "quoll.cfg");
    ASSERT_EQ(before.size(), 454u);
    const e2e::RunResult r = Run(keys, false, home);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find(dosError + "\r\nFehler beim Schreiben der"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Konfigurationsdatei!"), std::string::npos);
    EXPECT_EQ(Bytes(Dir() / home / "quoll.cfg"), before);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir() / home)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"quoll.cfg", "quoll.exe", "selektor.exe"}));
  }
}

}  // namespace
