// The real selektor and slide binaries with no display, on a folder of
// images: the batch line and the list file they write for each way of
// choosing, the questions and their cancels, and a slide show end to end.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "configured_home.h"
#include "formats/tiff_test_support.h"
#include "host/png.h"
#include "machine/frame.h"
#include "store/test_machine.h"

namespace {

namespace fs = std::filesystem;

class SelektorFromTheShell : public ::testing::Test {
 protected:
  SelektorFromTheShell() {
    fs::create_directories(Pictures());
    fs::create_directories(Home());
    fs::create_directories(dir_.Path() / "tmp");
    testing_support::ConfigureHome(Home());
    MakeTiff("BILD.TIF", 0x20);
    MakeTiff("zwei.tif", 0x80);
    MakeTiff("drei.pcx", 0xE0);
    MakeTiff("vier.gif", 0xE0);
  }
  fs::path Pictures() const { return dir_.Path() / "pics"; }
  fs::path Home() const { return dir_.Path() / "home"; }

  // A small grey TIFF of one value.
  void MakeTiff(const std::string& name, uint8_t grey) {
    tiff_testing::TiffBuilder b;
    b.Image(16, 8, 8, 1, 1, std::vector<uint8_t>(16 * 8, grey));
    std::vector<uint8_t> bytes = b.Build();
    std::ofstream(Pictures() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // Runs a binary in the picture folder; its standard output is kept.
  int Run(const char* binary, const std::string& args, const std::string& keys,
          const std::string& childKeys = "") {
    const fs::path out = dir_.Path() / "stdout.txt";
    std::string command =
        "cd '" + Pictures().string() + "' && env QUOLL_DISPLAY=none QUOLL_KEYS='" + keys +
        "' QUOLL_CHILD_KEYS='" + childKeys + "' QUOLL_DRIVES='D=" + Pictures().string() +
        ";E=" + (dir_.Path() / "tmp").string() + "' QUOLL_HOME='" + Home().string() + "' TMPDIR='" +
        (dir_.Path() / "tmp").string() + "' '" + binary + "' " + args + " >'" + out.string() +
        "' 2>&1";
    int status = std::system(command.c_str());
    output_ = Slurp(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Selektor(const std::string& args, const std::string& keys = "") {
    return Run(QUOLL_SELEKTOR_BINARY, args, keys);
  }

  static std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The program creates its files with lower-case host names. Image names
  // the launcher turned into DOS paths name drive D:, the picture folder.
  std::string Batch() const { return Slurp(Home() / "autoqll.bat"); }
  std::string List() const { return Slurp(Home() / "autoqll.lst"); }
  bool HasList() const { return fs::exists(Home() / "autoqll.lst"); }

  testing_support::TempDir dir_;
  std::string output_;
};

TEST_F(SelektorFromTheShell, WithoutTheMarkerItRefuses) {
  EXPECT_EQ(Selektor("-W5 BILD.TIF"), 1);
  EXPECT_NE(output_.find("Dies ist ein Hilfsprogramm für SLIDE."), std::string::npos) << output_;
  EXPECT_FALSE(fs::exists(Home() / "autoqll.bat"));
}

TEST_F(SelektorFromTheShell, AnExistingFileGoesOnTheLineWithNoList) {
  EXPECT_EQ(Selektor("-+ -W5 BILD.TIF"), 0) << output_;
  EXPECT_EQ(Batch(), "Q:\\quoll.exe D:\\BILD.TIF -W5\r\n");
  EXPECT_FALSE(HasList());
}

TEST_F(SelektorFromTheShell, OptionsInEveryCaseAndWithSlash) {
  EXPECT_EQ(Selektor("/+ -w3 /noscale -i -s1,3:5 -s0 -r -x BILD.TIF"), 0) << output_;
  EXPECT_EQ(Batch(), "Q:\\quoll.exe D:\\BILD.TIF -W3 -r -i /NoScale -s1,3:5\r\n");
  EXPECT_NE(output_.find("Ungültiger Parameter -x"), std::string::npos) << output_;
  EXPECT_EQ(Selektor("-+ -W5 -CFerien BILD.TIF"), 0);
  EXPECT_EQ(Batch(), "Q:\\quoll.exe D:\\BILD.TIF -W5 -cFerien");
}

TEST_F(SelektorFromTheShell, AForSetIsExpandedThroughTheCommandProcessor) {
  EXPECT_EQ(Selektor("-+ '(*.TIF' '*.PCX)' -P,2"), 0) << output_;
  EXPECT_EQ(Batch(), "Q:\\quoll.exe @Q:\\AUTOQLL.LST -P,2\r\n");
  const std::string list = List();
  EXPECT_NE(list.find("BILD.TIF\r\n"), std::string::npos) << list;
  EXPECT_NE(list.find("ZWEI.TIF\r\n"), std::string::npos) << list;
  EXPECT_NE(list.find("DREI.PCX\r\n"), std::string::npos) << list;
  EXPECT_EQ(list.find("GIF"), std::string::npos) << list;
  // The temporary batch file is gone.
  EXPECT_TRUE(fs::is_empty(dir_.Path() / "tmp"));

  EXPECT_EQ(Selektor("-+ '(*.JPG)' -W"), 1);
  EXPECT_NE(output_.find("Keine passenden Dateien gefunden."), std::string::npos) << output_;
  EXPECT_NE(output_.find("Programm wurde vorzeitig abgebrochen."), std::string::npos) << output_;
}

TEST_F(SelektorFromTheShell, QuestionsForCopiesAndWaitTime) {
  // -P alone asks for the copies; Esc ends the whole run.
  EXPECT_EQ(Selektor("-+ -P BILD.TIF", "{Esc}"), 1);
  EXPECT_NE(output_.find("Anzahl Kopien: Abbruch"), std::string::npos) << output_;
  EXPECT_FALSE(fs::exists(Home() / "autoqll.bat"));
  // A bad wait time proposes -1; typing replaces the proposal.
  const std::string shot = (dir_.Path() / "wait.txt").string();
  EXPECT_EQ(Selektor("-+ -Wxy BILD.TIF", "{text " + shot + "}12{Enter}"), 0) << output_;
  EXPECT_NE(Slurp(shot).find("Wartezeit (Sek.): -1"), std::string::npos) << Slurp(shot);
  EXPECT_EQ(Batch(), "Q:\\quoll.exe D:\\BILD.TIF -W12\r\n");
}

TEST_F(SelektorFromTheShell, TheOutputChoiceAsksForScreenSettings) {
  const std::string shot = (dir_.Path() / "menu.txt").string();
  // Bildschirm (preselected), 4 seconds, automatic size: Nein, repeat: Ja.
  EXPECT_EQ(Selektor("-+ BILD.TIF", "{text " + shot + "}{Enter}4{Enter}{Up}{Enter}{Down}{Enter}"),
            0)
      << output_;
  EXPECT_NE(Slurp(shot).find("Ausgabe auf"), std::string::npos) << Slurp(shot);
  EXPECT_EQ(Batch(), "Q:\\quoll.exe D:\\BILD.TIF -W4 -r /NoScale\r\n");
  // Abbruch in the output choice ends the run.
  fs::remove(Home() / "autoqll.bat");
  EXPECT_EQ(Selektor("-+ BILD.TIF", "{Home}{Enter}"), 1);
  EXPECT_FALSE(fs::exists(Home() / "autoqll.bat"));
}

TEST_F(SelektorFromTheShell, FilesPickedInTheSelectorGoInTheListWithTheirWaits) {
  // The selector lists BILD.TIF first; Enter takes it, 3 seconds; then the
  // next file, where 3 is proposed, with -1 (until a key); Esc ends.
  EXPECT_EQ(Selektor("-+ -Q '*.TIF'", "{Enter}3{Enter}{Down}{Enter}-1{Enter}{Esc}"), 0) << output_;
  const std::string list = List();
  const size_t first = list.find("D:\\BILD.TIF -W3\r\n");
  const size_t second = list.find("D:\\ZWEI.TIF -W\r\n");
  EXPECT_NE(first, std::string::npos) << list;
  EXPECT_NE(second, std::string::npos) << list;
  EXPECT_EQ(Batch(), "Q:\\quoll.exe @Q:\\AUTOQLL.LST -Q\r\n");
  // Esc at once takes nothing.
  EXPECT_EQ(Selektor("-+ -Q '*.TIF'", "{Esc}"), 1);
}

TEST_F(SelektorFromTheShell, SlideShowsTheChosenImagesAndEndsWithZero) {
  MakeTiff("drei.tif", 0xE0);
  // The viewer gets its own keys: a snapshot in the middle of each image's
  // two seconds (virtual clock), then Esc where the list has ended.
  std::string keys;
  for (int i = 0; i < 3; ++i)
    keys += std::string(i == 0 ? "{wait 1000}" : "{wait 2000}") + "{snap " +
            (dir_.Path() / ("slide" + std::to_string(i) + ".png")).string() + "}";
  const int code = Run(QUOLL_SLIDE_BINARY, "-W2 '(*.TIF)'", "", keys + "{Esc}{Esc}");
  EXPECT_EQ(code, 0) << output_;
  EXPECT_EQ(Batch(), "Q:\\quoll.exe @Q:\\AUTOQLL.LST -W2\r\n");
  // Each wait shows its own image: the grey in the middle of the screen is
  // that image's, one after another (a text screen would be black).
  std::vector<int> greys;
  for (int i = 0; i < 3; ++i) {
    machine::Frame frame;
    ASSERT_TRUE(
        host::ReadPng((dir_.Path() / ("slide" + std::to_string(i) + ".png")).string(), frame))
        << i;
    const uint32_t middle =
        frame.pixels[static_cast<size_t>(frame.height / 2) * frame.width + frame.width / 2];
    greys.push_back(static_cast<int>(middle & 0xFF));
  }
  std::sort(greys.begin(), greys.end());
  // The DAC holds 6 bits: within 4 of the file's value.
  const int expected[3] = {0x20, 0x80, 0xE0};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(greys[static_cast<size_t>(i)], expected[i], 4) << i;
}

}  // namespace
