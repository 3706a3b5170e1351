// The real quoll binary with no display: no arguments open the file
// selector beside the key legend, Esc there ends the program, marked files
// become a temporary list that is gone afterwards, and image lists with
// their options run as the outer loop takes them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "configured_home.h"
#include "formats/tiff_test_support.h"
#include "host/png.h"
#include "machine/frame.h"
#include "store/test_machine.h"

namespace {

namespace fs = std::filesystem;

// A directory with the images (drive D:, the current directory) and the
// temporary directory (drive E:, TEMP) apart from it.
class SelectorFromTheShell : public ::testing::Test {
 protected:
  SelectorFromTheShell() {
    fs::create_directories(Pictures());
    fs::create_directories(Temp());
    fs::create_directories(dir_.Path() / "home");
    testing_support::ConfigureHome(dir_.Path() / "home");
  }
  fs::path Pictures() const { return dir_.Path() / "pics"; }
  fs::path Temp() const { return dir_.Path() / "tmp"; }
  fs::path Snapshot(const std::string& name) const { return dir_.Path() / name; }

  void MakeFile(const std::string& name, const std::string& bytes = "x") {
    std::ofstream(Pictures() / name, std::ios::binary) << bytes;
  }
  // A small grey TIFF.
  void MakeTiff(const std::string& name) {
    tiff_testing::TiffBuilder b;
    b.Image(16, 8, 8, 1, 1, std::vector<uint8_t>(16 * 8, 0x80));
    std::vector<uint8_t> bytes = b.Build();
    MakeFile(name, std::string(bytes.begin(), bytes.end()));
  }
  // The information screen of snapshot name shows the image file.
  bool ShowsInfoOf(const std::string& snapshot, const std::string& dosName) const {
    for (const std::string& row : TextRows(snapshot))
      if (row.find("Bildinformationen zu " + dosName) != std::string::npos) return true;
    return false;
  }

  int Run(const std::string& args, const std::string& keys, double* seconds = nullptr) {
    std::string command = "cd '" + Pictures().string() +
                          "' && env QUOLL_DISPLAY=none QUOLL_KEYS='" + keys +
                          "' QUOLL_DRIVES='D=" + Pictures().string() + ";E=" + Temp().string() +
                          "' QUOLL_HOME='" + (dir_.Path() / "home").string() + "' TMPDIR='" +
                          Temp().string() + "' '" QUOLL_BINARY "' " + args + " >/dev/null 2>&1";
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    if (seconds)
      *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<std::string> TextRows(const std::string& name) const {
    std::ifstream in(Snapshot(name));
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }

  std::string Text(const std::string& name) const {
    return "{text " + Snapshot(name).string() + "}";
  }
  std::string Snap(const std::string& name) const {
    return "{snap " + Snapshot(name).string() + "}";
  }

 private:
  testing_support::TempDir dir_;
};

// UTF-8 row, from 1-based column col on.
std::string From(const std::string& row, int col) {
  size_t i = 0;
  for (int k = 1; k < col && i < row.size(); ++k) {
    unsigned char c = static_cast<unsigned char>(row[i]);
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  }
  return row.substr(i);
}

TEST_F(SelectorFromTheShell, NoArgumentsListTheCurrentDirectoryBesideTheKeyLegendAndEscEnds) {
  MakeFile("alpha.tif");
  MakeFile("Beta.gif");
  MakeFile("readme.txt");
  fs::create_directories(Pictures() / "sub");
  EXPECT_EQ(Run("", Text("sel.txt") + Snap("sel.png") + "{Esc}"), 0);
  std::vector<std::string> rows = TextRows("sel.txt");
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(From(rows[0], 45), "╔══════════════ D:\\ ═══════════════╗");
  EXPECT_EQ(From(rows[1], 45), "║C:           <DISK>               ║");
  EXPECT_EQ(From(rows[2], 45), "║D:           <DISK>               ║");
  EXPECT_EQ(From(rows[3], 45), "║E:           <DISK>               ║");
  EXPECT_EQ(From(rows[4], 45), "║Q:           <DISK>               ║");
  EXPECT_EQ(From(rows[5], 45).find("║SUB          <DIR> "), 0u);
  EXPECT_EQ(From(rows[6], 45).find("║ALPHA    TIF      1 "), 0u);
  EXPECT_EQ(From(rows[7], 45).find("║BETA     GIF      1 "), 0u);
  EXPECT_EQ(From(rows[8], 45), "║                                  ║");
  EXPECT_EQ(From(rows[23], 45), "╚═ *.TIF,*.PCX,*.BMP,*.DIB,*.RLE, ═╝");
  EXPECT_EQ(rows[7].find("F1 Hilfe      F2 Löschen    F3 Kopieren "), 0u);
  EXPECT_EQ(rows[9].find("F6 Änderung der Konfiguration "), 0u);

  // The highlight is on the first file: black on grey, the others grey on black.
  machine::Frame frame;
  ASSERT_TRUE(host::ReadPng(Snapshot("sel.png").string(), frame));
  auto pixel = [&frame](int col, int row) {
    size_t at = static_cast<size_t>((row - 1) * 16 + 8) * static_cast<size_t>(frame.width) +
                static_cast<size_t>((col - 1) * 9 + 4);
    return frame.pixels[at];
  };
  EXPECT_EQ(pixel(58, 7), 0xAAAAAAu);
  EXPECT_EQ(pixel(58, 8), 0u);
}

// Under /W the slide show's wait reads every key as Esc; the selector still
// takes its keys.
TEST_F(SelectorFromTheShell, TheSelectorTakesItsKeysDuringASlideShow) {
  MakeTiff("a.tif");
  MakeTiff("b.tif");
  EXPECT_EQ(Run("/W", "{End}" + Text("end.txt") + "{Esc}x"), 0);
  std::vector<std::string> rows = TextRows("end.txt");
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(From(rows[0], 45), "╔══════════════ D:\\ ═══════════════╗");
}

TEST_F(SelectorFromTheShell, TwoMarkedFilesAreShownOneAfterTheOtherAndTheirListIsDeleted) {
  MakeTiff("a.tif");
  MakeTiff("b.tif");
  MakeTiff("c.tif");
  // A and C marked and taken: their information screens follow one another,
  // then the selector opens again with no mark left.
  // Each image is left with Esc.
  EXPECT_EQ(Run("", " {Down} {Enter}" + Text("first.txt") + "x{Esc}" + Text("second.txt") +
                        "x{Esc}" + Text("again.txt") + "{Esc}"),
            0);
  EXPECT_TRUE(ShowsInfoOf("first.txt", "D:\\A.TIF"));
  EXPECT_TRUE(ShowsInfoOf("second.txt", "D:\\C.TIF"));
  std::vector<std::string> rows = TextRows("again.txt");
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(From(rows[0], 45), "╔══════════════ D:\\ ═══════════════╗");
  EXPECT_EQ(From(rows[5], 45).find("║A        TIF  "), 0u);
  EXPECT_EQ(From(rows[7], 45).find("║C        TIF  "), 0u);
  EXPECT_TRUE(fs::is_empty(Temp()));
}

TEST_F(SelectorFromTheShell, ListsRunWithTheirOptionsInForceForTheFollowingEntries) {
  MakeTiff("a.tif");
  MakeTiff("b.tif");
  std::ofstream(Pictures() / "plain.lst", std::ios::binary) << "a.tif\r\nb.tif";
  // Each entry in turn, a last line without its line end too; the run ends with the list.
  EXPECT_EQ(Run("@plain.lst", Text("a.txt") + "x{Esc}" + Text("b.txt") + "x{Esc}"), 0);
  EXPECT_TRUE(ShowsInfoOf("a.txt", "D:\\A.TIF"));
  EXPECT_TRUE(ShowsInfoOf("b.txt", "D:\\B.TIF"));
  // /Q on the first entry still holds for the second: no information screen waits.
  std::ofstream(Pictures() / "quick.lst", std::ios::binary)
      << "  a.tif /Q  \r\n\r\n   \r\nb.tif\r\n";
  EXPECT_EQ(Run("@quick.lst", "{Esc}{Esc}"), 0);
  // A list that is not there.
  EXPECT_EQ(Run("@missing.lst", ""), 1);
  // /W3: each image after the first waits 3 s, and once more at the end,
  // all on the virtual clock (the script lets the time pass).
  double seconds = 0;
  EXPECT_EQ(Run("/W3 @plain.lst", "{wait 3100}{wait 3100}", &seconds), 0);
  EXPECT_EQ(Run("/W3 @plain.lst", "{wait 3100}"), 3);
  EXPECT_LT(seconds, 3.0);
  // /W waits for a key at each image after the first and at the end.
  EXPECT_EQ(Run("/W @plain.lst", "xx"), 0);
  EXPECT_EQ(Run("/W @plain.lst", "x"), 3);
}

TEST_F(SelectorFromTheShell, ARepeatedListGoesRoundUntilEsc) {
  MakeTiff("a.tif");
  MakeTiff("b.tif");
  std::ofstream(Pictures() / "two.lst", std::ios::binary) << "a.tif\r\nb.tif\r\n";
  // Six keys go past the list's end twice and it still asks for more.
  EXPECT_EQ(Run("/W /R @two.lst", "xxxxxx"), 3);
  EXPECT_EQ(Run("/W /R @two.lst", "xxxxxxx"), 3);
  // Esc ends the list; the slide show's last wait takes one more key.
  EXPECT_EQ(Run("/W /R @two.lst", "xxxxx{Esc}x"), 0);
}

}  // namespace
