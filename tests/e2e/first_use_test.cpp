// The real quoll binary as a new user first meets it, with no display:
// slide shows that keep their pictures, fatal messages that reach the
// terminal, texts with their umlauts, stable DOS names, unreadable
// folders, small heaps, the host's temporary directory and the save
// dialog's long paths.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "configured_home.h"
#include "e2e/shell_run.h"
#include "formats/tiff_test_support.h"
#include "host/png.h"
#include "machine/frame.h"
#include "store/test_machine.h"

namespace {

namespace fs = std::filesystem;

using e2e::RunResult;

class FirstUse : public ::testing::Test {
 protected:
  FirstUse() {
    fs::create_directories(Dir() / "pics");
    fs::create_directories(Dir() / "home" / "tmp");
    testing_support::ConfigureHome(Dir() / "home", "QUOLL_ADAPTER=vga");
  }

  const fs::path& Dir() const { return dir_.Path(); }
  fs::path Pics() const { return Dir() / "pics"; }

  // A 64 x 48 RGB image of one colour.
  void MakeImage(const fs::path& file, uint8_t r, uint8_t g, uint8_t b, int w = 64, int h = 48) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), {r, g, b});
    tiff_testing::TiffBuilder builder;
    builder.Image(w, h, 8, 3, 2, pixels);
    const std::vector<uint8_t> bytes = builder.Build();
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // Runs quoll in pics/ with the program directory home/ and TEMP in it;
  // `settings` are more host settings ("QUOLL_HEAP=1M").
  RunResult Run(const std::string& args, const std::string& keys,
                const std::string& settings = "") const {
    const std::string command =
        "cd '" + Pics().string() + "' && env QUOLL_DISPLAY=none QUOLL_ADAPTER=vga TMPDIR='" +
        (Dir() / "home" / "tmp").string() + "' " + settings + " QUOLL_KEYS='" + keys +
        "' QUOLL_HOME='" + (Dir() / "home").string() + "' '" QUOLL_BINARY "' " + args +
        " 2>/dev/null";
    return e2e::RunShell(command);
  }

  std::string Snap(const std::string& name) const {
    return "{snap " + (Dir() / (name + ".png")).string() + "}";
  }
  std::string TextSnap(const std::string& name) const {
    return "{text " + (Dir() / (name + ".txt")).string() + "}";
  }
  machine::Frame Frame(const std::string& name) const {
    machine::Frame f;
    EXPECT_TRUE(host::ReadPng((Dir() / (name + ".png")).string(), f)) << name;
    return f;
  }
  std::string Text(const std::string& name) const {
    std::ifstream in(Dir() / (name + ".txt"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static uint32_t Centre(const machine::Frame& f) {
    return f.pixels.empty() ? 0xDEADBEEF
                            : f.pixels[static_cast<size_t>(f.height / 2) * f.width + f.width / 2];
  }

  testing_support::TempDir dir_;
};

// During each wait of a slide show the screen shows that image, in its
// graphics mode, not the text screen of the next load.
TEST_F(FirstUse, SlideShowKeepsEachPictureDuringItsWait) {
  MakeImage(Pics() / "r.tif", 255, 0, 0);
  MakeImage(Pics() / "g.tif", 0, 255, 0);
  MakeImage(Pics() / "b.tif", 0, 0, 255);
  std::ofstream(Pics() / "liste.lst") << "r.tif\r\ng.tif\r\nb.tif\r\n";
  // Each image stays 5 s; a snapshot 2 s into each wait.
  const RunResult r = Run("/W5 @liste.lst", "{wait 2000}" + Snap("1") + "{wait 5000}" + Snap("2") +
                                                "{wait 5000}" + Snap("3") + "{wait 20000}");
  EXPECT_EQ(r.exitCode, 0);
  const uint32_t expected[] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (int i = 0; i < 3; ++i) {
    const machine::Frame f = Frame(std::to_string(i + 1));
    EXPECT_EQ(f.width, 320) << "image " << i + 1 << " in graphics mode";
    EXPECT_EQ(Centre(f), expected[i]) << "image " << i + 1;
  }
}

// With a mouse the information screen tells how to use it, umlauts and all.
TEST_F(FirstUse, TheMouseHintsOfTheInformationScreenKeepTheirUmlauts) {
  MakeImage(Pics() / "r.tif", 255, 0, 0);
  // Esc at the information screen, then Esc in the file selector.
  Run("r.tif", TextSnap("info") + "{Esc}{Esc}", "QUOLL_MOUSE=1");
  const std::string info = Text("info");
  EXPECT_NE(info.find("Statt der Enter-Taste (Bestätigen) können Sie auch die linke Maustaste,"),
            std::string::npos)
      << info;
  EXPECT_NE(info.find("statt der Esc-Taste (Abbruch) können Sie die rechte Maustaste nutzen."),
            std::string::npos)
      << info;
  EXPECT_NE(info.find("Das Hauptmenü erscheint durch Drücken von Enter"), std::string::npos);
}

// Alt with the key right of 0 opens the program information, by its German
// and by its US name.
TEST_F(FirstUse, AltWithTheKeyRightOfZeroShowsTheProgramInformation) {
  MakeImage(Pics() / "r.tif", 255, 0, 0);
  EXPECT_EQ(Run("/Q r.tif", Snap("view") + "{Alt-ß}" + Snap("german") + "{Esc}{Alt--}" +
                                Snap("us") + "{Esc}{Esc}")
                .exitCode,
            0);
  const machine::Frame view = Frame("view"), german = Frame("german"), us = Frame("us");
  EXPECT_EQ(Centre(view), 0xFF0000u);
  EXPECT_NE(german.pixels, view.pixels) << "no window opened";
  EXPECT_EQ(german.pixels, us.pixels);
}

// A fatal report written through the BIOS reaches the terminal: no
// temporary file can be made (drive C: and TEMP lie on a file system that
// takes no files, even from root).
TEST_F(FirstUse, TheTemporaryFileReportReachesTheTerminal) {
  MakeImage(Pics() / "r.tif", 255, 0, 0);
  const RunResult r = Run(
      "/Q r.tif", "", "TMPDIR=/proc/sys/none QUOLL_DRIVES='C=/proc/sys;D=" + Pics().string() + "'");
  EXPECT_EQ(r.exitCode, 1);
  for (const char* line :
       {"Fehler Nr. 3 beim Anlegen der temporären Datei im Verzeichnis\r\nC:\\\r\n",
        "Mögliche Ursachen:\r\n",
        "DOS-Environment Variable TEMP auf ungültiges Verzeichnis gesetzt oder\r\n",
        "zuwenig Speicherplatz / Laufwerk schreibgeschützt.\r\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
}

// The program's TEMP comes from the host's TMPDIR, else from its TEMP. The
// program makes a TEMP directory that is not there yet, which shows which
// one it was given.
TEST_F(FirstUse, TemporaryFilesGoToTmpdirElseToTemp) {
  MakeImage(Pics() / "r.tif", 255, 0, 0);
  const std::string first = (Dir() / "first").string(), second = (Dir() / "second").string();
  Run("/Q r.tif", "{Esc}", "TMPDIR= TEMP='" + second + "'");
  EXPECT_TRUE(fs::is_directory(second)) << "TEMP ignored";
  fs::remove_all(second);
  Run("/Q r.tif", "{Esc}", "TMPDIR='" + first + "' TEMP='" + second + "'");
  EXPECT_TRUE(fs::is_directory(first)) << "TMPDIR ignored";
  EXPECT_FALSE(fs::exists(second)) << "TEMP taken before TMPDIR";
}

// The file selector's listing of a folder before and after files beside
// "holiday picture.tiff" come and go: its DOS name stays.
TEST_F(FirstUse, ADosNameStaysWhenOtherFilesComeAndGo) {
  MakeImage(Pics() / "holiday picture.tiff", 255, 0, 0);
  auto listing = [&](const std::string& name) {
    Run("", TextSnap(name) + "{Esc}");
    return Text(name);
  };
  const std::string before = listing("before");
  EXPECT_NE(before.find("HOLIB0E0 TIF"), std::string::npos) << before;
  MakeImage(Pics() / "holiday picture 2023.tiff", 0, 255, 0);
  MakeImage(Pics() / "holiday.tif", 0, 0, 255);
  const std::string added = listing("added");
  EXPECT_NE(added.find("HOLIB0E0 TIF"), std::string::npos) << added;
  EXPECT_NE(added.find("HOLI064C TIF"), std::string::npos) << added;
  EXPECT_NE(added.find("HOLIDAY  TIF"), std::string::npos) << added;
  fs::remove(Pics() / "holiday picture 2023.tiff");
  const std::string removed = listing("removed");
  EXPECT_NE(removed.find("HOLIB0E0 TIF"), std::string::npos) << removed;
  EXPECT_EQ(removed.find("HOLI064C"), std::string::npos) << removed;
}

// A folder without read permission is not shown as an empty one: the file
// selector lists the current folder instead, named in its frame, whether
// the folder was given on the command line or chosen in the list.
TEST_F(FirstUse, AnUnreadableFolderGivesTheCurrentOneInTheFileSelector) {
  MakeImage(Pics() / "r.tif", 255, 0, 0);
  fs::create_directories(Pics() / "locked");
  fs::permissions(Pics() / "locked", fs::perms::none);
  // From R.TIF, Up is LOCKED, the last folder.
  Run("locked", TextSnap("given") + "{Up}{Enter}" + TextSnap("chosen") + "{Esc}");
  fs::permissions(Pics() / "locked", fs::perms::owner_all);
  for (const char* snap : {"given", "chosen"}) {
    const std::string text = Text(snap);
    EXPECT_NE(text.find("\\PICS\\ ═"), std::string::npos) << snap << ":\n" << text;
    EXPECT_NE(text.find("║LOCKED       <DIR>"), std::string::npos) << snap << ":\n" << text;
    EXPECT_NE(text.find("║R        TIF"), std::string::npos) << snap << ":\n" << text;
  }
}

// Small heaps: the page table grows with the store, so 1 MB still views
// an image larger than the heap (through the swap file), and the memory
// shown at start is the heap's.
TEST_F(FirstUse, ASmallHeapStillViewsAnImageThroughTheSwapFile) {
  MakeImage(Pics() / "big.tif", 255, 0, 0, 640, 480);  // 900 KB of pixels
  for (const char* heap : {"1M", "2M", "4M"}) {
    SCOPED_TRACE(heap);
    const std::string shot = std::string("heap") + heap;
    // Enter leaves the information screen; the snapshot shows the image.
    const RunResult r =
        Run("big.tif", "{Enter}" + Snap(shot) + "{Esc}{Esc}", std::string("QUOLL_HEAP=") + heap);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.find("Zu wenig Speicher"), std::string::npos) << r.out;
    EXPECT_EQ(Frame(shot).pixels.at(8 * Frame(shot).width + 8), 0xFF0000u);
    const size_t ram = r.out.find("RAM: ");
    ASSERT_NE(ram, std::string::npos) << r.out;
    const long kb = std::stol(r.out.substr(ram + 5, 8));
    const long heapKb = std::stol(heap) * 1024;
    EXPECT_GT(kb, heapKb - 64) << r.out.substr(ram, 20);
    EXPECT_LE(kb, heapKb);
  }
}

// A save from deep in the folders lands where the dialog said: the preset
// folder is longer than the field and kept whole; a folder that does not
// exist is refused rather than another one taken.
TEST_F(FirstUse, ASaveFromADeepFolderLandsInThatFolder) {
  fs::path deep = Pics();
  for (int i = 1; i <= 9; ++i) deep /= "d" + std::to_string(i);
  MakeImage(deep / "rgb300.tif", 255, 0, 0);
  const std::string relative = "d1/d2/d3/d4/d5/d6/d7/d8/d9/rgb300.tif";
  // Format TIFF (preselected), the folder kept, a new name, uncompressed
  // in Intel order.
  EXPECT_EQ(Run("/Q " + relative, "S{Enter}{Enter}NEU.TIF{Enter}UI{Esc}").exitCode, 0);
  EXPECT_TRUE(fs::exists(deep / "neu.tif"));
  fs::path above = Pics();
  for (int i = 1; i <= 8; ++i) {
    above /= "d" + std::to_string(i);
    EXPECT_FALSE(fs::exists(above / "neu.tif")) << above;
  }
  // A folder that is not there: "Pfad nicht gefunden", and the question again.
  EXPECT_EQ(Run("/Q " + relative,
                "S{Enter}C:\\NOWHERE{Enter}X.TIF{Enter}" + Snap("missing") + "{Enter}{Esc}{Esc}")
                .exitCode,
            0);
  EXPECT_FALSE(fs::exists(Pics() / "nowhere"));
  EXPECT_FALSE(fs::exists(deep / "x.tif"));
  const machine::Frame missing = Frame("missing");
  EXPECT_NE(Centre(missing), 0xFF0000u) << "no message box";
}

// In a two-colour mode the disabled items of a menu are drawn dotted: no
// two black pixels side by side in their text, where enabled items have
// strokes.
TEST_F(FirstUse, DisabledMenuItemsShowDottedInTwoColourModes) {
  // A bilevel image: Farbreduktion, Farbkanal, Farbtuning, Palette ändern,
  // Entrauschen and Filter are disabled in "Bearbeiten".
  const int w = 640, h = 480;
  std::vector<uint8_t> bits(static_cast<size_t>(w / 8) * h, 0x00);
  tiff_testing::TiffBuilder builder;
  builder.Image(w, h, 1, 1, 0, bits);  // white is zero
  const std::vector<uint8_t> bytes = builder.Build();
  std::ofstream(Pics() / "bw.tif", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(Run("/Q bw.tif", "{Alt-B}" + Snap("menu") + "{Esc}{Esc}{Esc}").exitCode, 0);
  const machine::Frame menu = Frame("menu");
  ASSERT_FALSE(menu.pixels.empty());
  auto black = [&](int x, int y) {
    return menu.pixels[static_cast<size_t>(y) * menu.width + x] == 0;
  };
  // The pull-down: the only black lines 100 pixels tall (its frame).
  int x1 = menu.width, x2 = -1, y1 = 0, y2 = 0;
  for (int x = 0; x < menu.width; ++x) {
    for (int y = 0, run = 0; y < menu.height; ++y) {
      run = black(x, y) ? run + 1 : 0;
      if (run < 100) continue;
      x1 = std::min(x1, x);
      x2 = std::max(x2, x);
      y2 = y;
      y1 = y - run + 1;
    }
  }
  ASSERT_GT(x2, x1 + 50) << "no pull-down found";
  // Rows of text inside the frame, in bands; a band is solid when it has two
  // black pixels side by side.
  int solid = 0, dotted = 0;
  bool inBand = false, bandSolid = false;
  for (int y = y1 + 6; y <= y2 - 6; ++y) {
    bool any = false, pair = false;
    for (int x = x1 + 6; x <= x2 - 6; ++x) {
      any |= black(x, y);
      pair |= black(x, y) && black(x + 1, y);
    }
    if (any) {
      bandSolid |= pair;
      inBand = true;
    } else if (inBand) {
      (bandSolid ? solid : dotted)++;
      inBand = bandSolid = false;
    }
  }
  EXPECT_GE(dotted, 6) << "solid bands: " << solid;
  EXPECT_GE(solid, 4);
}

}  // namespace
