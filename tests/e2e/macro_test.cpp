// The macro recorder and player through the real binary with no display: a
// recorded save plays on another image by Alt-M and on every image of a
// list by /M, each giving the file the same typed keys give; broken macro
// files are refused with a text and play nothing.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "configured_home.h"
#include "formats/tiff_test_support.h"
#include "store/test_machine.h"

namespace {

namespace fs = std::filesystem;

// Saving the image as NEU.TIF beside it: format TIFF, its directory, the
// new name, uncompressed, Motorola byte order. (Questions such as the one
// before overwriting read real keys only, so a macro cannot answer them.)
constexpr const char* kSaveKeys = "S{Enter}{Enter}NEU.TIF{Enter}UM";
constexpr const char* kSaveMacro = "SS\r\r\r\rNNEEUU..TTIIFF\r\rUUMM";

class MacroFromTheShell : public ::testing::Test {
 protected:
  MacroFromTheShell() {
    fs::create_directories(Pics());
    fs::create_directories(dir_.Path() / "tmp");
    fs::create_directories(dir_.Path() / "home");
    fs::create_directories(dir_.Path() / "small");
    testing_support::ConfigureHome(dir_.Path() / "home");
  }
  fs::path Pics() const { return dir_.Path() / "pics"; }

  // An Intel-order grey TIFF whose pixels depend on seed.
  void MakeTiff(const std::string& name, int seed) {
    std::vector<uint8_t> px(24 * 10);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * seed + seed);
    tiff_testing::TiffBuilder b;
    b.Image(24, 10, 8, 1, 1, px);
    const std::vector<uint8_t> bytes = b.Build();
    std::ofstream(Pics() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  std::string Bytes(const std::string& name) const {
    std::ifstream in(Pics() / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(Pics() / name, std::ios::binary) << bytes;
  }

  // Runs the viewer in the subfolder dir of the pictures (drive D:).
  int Run(const std::string& dir, const std::string& args, const std::string& keys) {
    const std::string command =
        "cd '" + (Pics() / dir).string() + "' && env QUOLL_DISPLAY=none QUOLL_KEYS='" + keys +
        "' QUOLL_DRIVES='D=" + Pics().string() + ";E=" + (dir_.Path() / "tmp").string() +
        ";F=" + (dir_.Path() / "small").string() +
        "' QUOLL_HOME='" + (dir_.Path() / "home").string() + "' TMPDIR='" +
        (dir_.Path() / "tmp").string() + "' '" QUOLL_BINARY "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  testing_support::TempDir dir_;
};

TEST_F(MacroFromTheShell, ARecordedSavePlaysOnAnotherImageAsTypedKeysDo) {
  fs::create_directories(Pics() / "b");
  fs::create_directories(Pics() / "hand");
  MakeTiff("a.tif", 3);
  MakeTiff("b/b.tif", 5);
  MakeTiff("hand/b.tif", 5);
  // Alt-R, the directory kept, the name, a key for the notice; the keys;
  // Alt-R ends the recording and is not written.
  ASSERT_EQ(
      Run("", "/Q a.tif", std::string("{Alt-R}{Enter}M.MAK{Enter}x") + kSaveKeys + "{Alt-R}{Esc}"),
      0);
  EXPECT_EQ(Bytes("m.mak"), kSaveMacro);
  EXPECT_EQ(Bytes("neu.tif").substr(0, 2), "MM");

  WriteFile("b/m.mak", Bytes("m.mak"));
  ASSERT_EQ(Run("b", "/Q b.tif", "{Alt-M}{Enter}M.MAK{Enter}{Esc}"), 0);
  ASSERT_EQ(Run("hand", "/Q b.tif", std::string(kSaveKeys) + "{Esc}"), 0);
  EXPECT_EQ(Bytes("b/neu.tif").substr(0, 2), "MM");
  EXPECT_EQ(Bytes("b/neu.tif"), Bytes("hand/neu.tif"));
}

TEST_F(MacroFromTheShell, SlashMPlaysTheMacroOnEveryImageOfAList) {
  // Each image saved over itself in Motorola order: the macro types the
  // save keys, the question before overwriting takes the real key J.
  WriteFile("m.mak", "SS\r\r\r\r\r\rUUMM");
  fs::create_directories(Pics() / "hand");
  std::string list;
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "p" + std::to_string(i) + ".tif";
    MakeTiff(name, i + 6);
    MakeTiff("hand/" + name, i + 6);
    list += "P" + std::to_string(i) + ".TIF\r\n";
  }
  WriteFile("liste.lst", list);
  ASSERT_EQ(Run("", "/Q /MM.MAK @LISTE.LST", "J{Esc}J{Esc}J{Esc}"), 0);
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "p" + std::to_string(i) + ".tif";
    ASSERT_EQ(Run("hand", "/Q " + name, "S{Enter}{Enter}{Enter}JUM{Esc}"), 0);
    EXPECT_EQ(Bytes(name).substr(0, 2), "MM") << i;
    EXPECT_EQ(Bytes(name), Bytes("hand/" + name)) << i;
  }
}

TEST_F(MacroFromTheShell, BrokenMacroFilesAreRefusedAndPlayNothing) {
  MakeTiff("a.tif", 3);
  // The save macro with one stray byte behind it: had it played, NEU.TIF
  // would be written. The refusal's key, then Esc leaves.
  WriteFile("bad.mak", std::string(kSaveMacro) + "X");
  ASSERT_EQ(Run("", "/Q a.tif", "{Alt-M}{Enter}BAD.MAK{Enter}x{Esc}"), 0);
  EXPECT_FALSE(fs::exists(Pics() / "neu.tif"));
  // Under /M the same file is refused before the first image; it plays nothing.
  ASSERT_EQ(Run("", "/Q /MBAD.MAK a.tif", "x{Esc}"), 0);
  EXPECT_FALSE(fs::exists(Pics() / "neu.tif"));
}

TEST_F(MacroFromTheShell, AFullDiskEndsTheRecordingAndKeepsWhatWasWritten) {
  const fs::path small = dir_.Path() / "small";
  fs::create_directories(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root or CAP_SYS_ADMIN)";
  {
    std::ofstream fill(small / "fill", std::ios::binary);
    fill << std::string(64 * 1024, 'f');
  }
  MakeTiff("a.tif", 3);
  // The recording starts on F:, its first key finds the disk full: the
  // notice takes a key, the program goes on (S opens the save dialog, which
  // Esc leaves) and Esc ends the image.
  const int code = Run("", "/Q a.tif", "{Alt-R}F:\\{Enter}M.MAK{Enter}xHx{Esc}{Esc}");
  const bool exists = fs::exists(small / "m.mak");
  const auto size = exists ? fs::file_size(small / "m.mak") : 1;
  umount(small.c_str());
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(exists);
  EXPECT_EQ(size, 0u);
}

}  // namespace
