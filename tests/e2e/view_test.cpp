// The real quoll binary viewing TIFF files with no display on the standard
// VGA (320 x 200 with 256 colours for grey images): panning to every edge,
// zooming with digits and Alt-digits, a small image centred, the main menu
// with its keys, and the help windows. Snapshots are compared pixel by
// pixel with the image.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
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

constexpr int kScreenW = 320, kScreenH = 200;

// A grey level unique enough along both axes that a shifted view is seen.
uint8_t Grey(int x, int y) { return static_cast<uint8_t>(((x * 5 + y * 17) & 0x3F) << 2); }

// The colour the monitor shows for grey g through the 6-bit DAC.
uint32_t Shown(uint8_t g) {
  const uint32_t k = g >> 2u;
  const uint32_t v = (k << 2) | (k >> 4);
  return v << 16 | v << 8 | v;
}

class ViewFromTheShell : public ::testing::Test {
 protected:
  ViewFromTheShell() {
    fs::create_directories(dir_.Path() / "pics");
    fs::create_directories(dir_.Path() / "tmp");
    fs::create_directories(dir_.Path() / "home");
    testing_support::ConfigureHome(dir_.Path() / "home", "QUOLL_ADAPTER=vga");
  }

  void MakeGrey(const std::string& name, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = Grey(x, y);
    Write(name, 8, 1, 1, width, height, pixels);
  }
  void MakeRgb(const std::string& name, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3, 0x40);
    Write(name, 8, 3, 2, width, height, pixels);
  }
  void Write(const std::string& name, int bits, int samples, int photometric, int width, int height,
             const std::vector<uint8_t>& pixels) {
    tiff_testing::TiffBuilder b;
    b.Image(width, height, bits, samples, photometric, pixels);
    const std::vector<uint8_t> bytes = b.Build();
    std::ofstream(dir_.Path() / "pics" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // /Q: no logo and no title box, the program ends with the image.
  int Run(const std::string& file, const std::string& keys) {
    const fs::path pics = dir_.Path() / "pics";
    const std::string command =
        "cd '" + pics.string() + "' && env " + extraEnv_ +
        " QUOLL_DISPLAY=none QUOLL_ADAPTER=vga QUOLL_KEYS='" + keys +
        "' QUOLL_DRIVES='D=" + pics.string() + ";E=" + (dir_.Path() / "tmp").string() +
        "' QUOLL_HOME='" + (dir_.Path() / "home").string() + "' TMPDIR='" +
        (dir_.Path() / "tmp").string() + "' '" QUOLL_BINARY "' /Q " + file + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Snap(const std::string& name) const {
    return "{snap " + (dir_.Path() / (name + ".png")).string() + "}";
  }
  bool Has(const std::string& name) const { return fs::exists(dir_.Path() / (name + ".png")); }
  machine::Frame Frame(const std::string& name) const {
    machine::Frame f;
    EXPECT_TRUE(host::ReadPng((dir_.Path() / (name + ".png")).string(), f)) << name;
    return f;
  }
  static uint32_t At(const machine::Frame& f, int x, int y) {
    return f.pixels[static_cast<size_t>(y) * f.width + x];
  }
  // The whole 400 x 300 image fitted: 266 x 200 from x = 24 (centred on a
  // multiple of 8), black beside it.
  static bool IsWholeView(const machine::Frame& f) {
    return f.width == kScreenW && At(f, 23, 100) == 0 && At(f, 290, 100) == 0 &&
           At(f, 30, 5) != 0 && At(f, 280, 195) != 0;
  }

  // The screen shows the image 1:1 from (left, top): every screen pixel.
  static void ExpectOneToOne(const machine::Frame& f, int left, int top, const std::string& what) {
    ASSERT_EQ(f.width, kScreenW) << what;
    ASSERT_EQ(f.height, kScreenH) << what;
    int wrong = 0;
    for (int y = 0; y < kScreenH; ++y)
      for (int x = 0; x < kScreenW; ++x)
        if (At(f, x, y) != Shown(Grey(left + x, top + y))) ++wrong;
    EXPECT_EQ(wrong, 0) << what << " at (" << left << ", " << top << ")";
  }

  testing_support::TempDir dir_;
  std::string extraEnv_;
};

TEST_F(ViewFromTheShell, PanningReachesEveryEdgeOfALargeImage) {
  MakeGrey("big.tif", 400, 300);
  // Pan steps: a quarter of the shown width (80) and height (50); Strg
  // moves 8; the image's far corner is (80, 100).
  struct Step {
    const char* keys;
    int left, top;
  } steps[] = {
      {"", 0, 0},
      {"{Right}", 80, 0},
      {"{Left}", 0, 0},
      {"{Down}", 0, 50},
      {"{Down}", 0, 100},
      {"{Up}", 0, 50},
      {"{End}", 80, 50},
      {"{Home}", 0, 50},
      {"{PgDn}", 0, 100},
      {"{PgUp}", 0, 0},
      {"{Ctrl-PgDn}", 0, 100},
      {"{Ctrl-Up}", 0, 92},
      {"{Ctrl-Down}", 0, 100},
      {"{Ctrl-Down}", 0, 100},
      {"{Ctrl-PgUp}", 0, 0},
      {"{Ctrl-Down}", 0, 8},
      {"{Ctrl-Up}", 0, 0},
      {"{Ctrl-Up}", 0, 0},
      {"{Ctrl-Right}", 8, 0},
      {"{Ctrl-Right}", 16, 0},
      {"{Ctrl-Left}", 8, 0},
      {"{End}{Ctrl-Right}", 80, 0},
  };
  std::string keys;
  for (size_t i = 0; i < std::size(steps); ++i)
    keys += std::string(steps[i].keys) + Snap("p" + std::to_string(i));
  EXPECT_EQ(Run("big.tif", keys + "{Esc}"), 0);
  for (size_t i = 0; i < std::size(steps); ++i)
    ExpectOneToOne(Frame("p" + std::to_string(i)), steps[i].left, steps[i].top, steps[i].keys);
}

TEST_F(ViewFromTheShell, DigitsReduceAndAltDigitsEnlarge) {
  MakeGrey("big.tif", 400, 300);
  EXPECT_EQ(Run("big.tif", "{Alt-2}" + Snap("in2") + "2" + Snap("out2") + "{Alt-0}" +
                               Snap("whole") + "{Del}" + Snap("one") + "{Esc}"),
            0);
  // 2:1 around the centre of the first view (160, 100): from (80, 50).
  const machine::Frame in2 = Frame("in2");
  int wrong = 0;
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x)
      if (At(in2, x, y) != Shown(Grey(80 + x / 2, 50 + y / 2))) ++wrong;
  EXPECT_EQ(wrong, 0);
  // 1:2 shows the whole 400 x 300 image in 200 x 150, centred on
  // multiples of 8 at (56, 24), black around it.
  const machine::Frame out2 = Frame("out2");
  wrong = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      const uint32_t p = At(out2, 56 + x, 24 + y);
      bool near = false;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) near |= p == Shown(Grey(2 * x + dx, 2 * y + dy));
      if (!near) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(At(out2, 55, 100), 0u);
  EXPECT_EQ(At(out2, 256, 100), 0u);
  EXPECT_EQ(At(out2, 100, 23), 0u);
  EXPECT_EQ(At(out2, 100, 174), 0u);
  // Alt-0 fits the whole image to the screen.
  EXPECT_TRUE(IsWholeView(Frame("whole")));
  EXPECT_FALSE(IsWholeView(out2));
  // Entf returns to 1:1 around the centre of the image.
  ExpectOneToOne(Frame("one"), 40, 50, "after Entf");
}

TEST_F(ViewFromTheShell, PrintAndSlideShowRunsEndWithoutAKey) {
  MakeGrey("big.tif", 400, 300);
  // /P takes "D" once and ends: with no printer configured the print
  // dialog says "Kein Drucker definiert!" and waits for one key. /W0 shows
  // the image once and ends.
  EXPECT_EQ(Run("/P big.tif", " "), 0);
  EXPECT_EQ(Run("/W0 big.tif", ""), 0);
}

TEST_F(ViewFromTheShell, ASmallImageIsCentredAndDoesNotPan) {
  MakeGrey("small.tif", 100, 60);
  EXPECT_EQ(Run("small.tif", Snap("start") + "{Right}{Down}{End}{PgDn}" + Snap("panned") + "{Esc}"),
            0);
  const machine::Frame f = Frame("start");
  ASSERT_EQ(f.width, kScreenW);
  // (320 - 100) / 2 = 110 and (200 - 60) / 2 = 70, down to multiples of 8.
  int wrong = 0;
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      const bool inside = x >= 104 && x < 204 && y >= 64 && y < 124;
      const uint32_t want = inside ? Shown(Grey(x - 104, y - 64)) : 0u;
      if (At(f, x, y) != want) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Frame("panned").pixels, f.pixels);
}

// The menu hands back the key of the chosen item; the whole-image view
// ("Schirmfüllend", key 0) shows where the menu was.
class MenuFromTheShell : public ViewFromTheShell {
 protected:
  MenuFromTheShell() { MakeGrey("big.tif", 400, 300); }
  // The frame after the keys is the whole image fitted to the screen.
  bool EndsInWholeView(const std::string& keys) {
    const int rc = Run("big.tif", keys + Snap("after") + "{Esc}");
    if (rc != 0) return false;
    return IsWholeView(Frame("after"));
  }
};

TEST_F(MenuFromTheShell, EachWayIntoThePullDownsReachesTheViewMenu) {
  const char* ways[] = {
      "{Alt-A}s",  // Ansicht, hot letter in lower case
      "{Alt-A}S",  // and upper case
      "{Enter}{Right}{Right}{Right}{Enter}{Down}{Down}{Enter}",  // the bar from Datei
      "{Alt-D}{Right}{Right}{Right}s",                           // between pull-downs
      "{Alt-B}{Right}{Right}s",
      "{Alt-T}{Right}s",
      "{Alt-H}{Left}s",
      "{Enter}as",  // the bar's own hot letter
      "{Alt-A}{Down}{Down}{Enter}",
  };
  for (const char* keys : ways) EXPECT_TRUE(EndsInWholeView(keys)) << keys;
}

TEST_F(MenuFromTheShell, MenusReopenWhereTheyWereLeft) {
  // After "Schirmfüllend", Entf goes back to 1:1; Enter Enter Enter chooses
  // the same item again.
  EXPECT_TRUE(EndsInWholeView("{Alt-A}s{Del}{Enter}{Enter}{Enter}"));
  // Esc in the pull-down and in the bar leaves the view as it was.
  EXPECT_FALSE(EndsInWholeView("{Alt-A}{Esc}{Esc}"));
}

TEST_F(MenuFromTheShell, ZoomListsHandBackDigitsAndAltDigits) {
  // "Kleiner..." 1:2 (the entry after 1:1), "Bildschirmgr." (fit) and
  // "Größer..." 2:1.
  EXPECT_EQ(
      Run("big.tif", "{Alt-A}k{Down}{Enter}" + Snap("out2") + "2" + Snap("direct2") + "{Esc}"), 0);
  EXPECT_EQ(Frame("out2").pixels, Frame("direct2").pixels);
  EXPECT_TRUE(EndsInWholeView("{Alt-A}k{Up}{Enter}"));
  EXPECT_EQ(
      Run("big.tif", "{Alt-A}g{Down}{Enter}" + Snap("in2") + "{Alt-2}" + Snap("direct") + "{Esc}"),
      0);
  EXPECT_EQ(Frame("in2").pixels, Frame("direct").pixels);
  // Esc in a zoom list leaves the bar open; its Esc then ends the menu.
  EXPECT_FALSE(EndsInWholeView("{Alt-A}k{Esc}{Esc}"));
}

TEST_F(MenuFromTheShell, TheMousePointerChoosesAndMovesTheBar) {
  extraEnv_ = "QUOLL_MOUSE=1";
  // The 6 x 8 font: "Ansicht" opens at x = 6 x 35, its third item's text at
  // y = 38 + 5 + 2 x 12. A left click on it chooses it.
  EXPECT_TRUE(EndsInWholeView("{Alt-A}{mouse 230 70}{press left}{release left}"));
  // A click beside the pull-down selects the bar item under the pointer
  // ("Datei"); its first item does nothing, so the bar and Esc end the menu.
  EXPECT_FALSE(
      EndsInWholeView("{Alt-A}{mouse 20 20}{press left}{release left}{Enter}{Down}{Down}{Enter}"));
  // The right button is Esc.
  EXPECT_FALSE(EndsInWholeView("{Alt-A}{press right}{release right}{Esc}"));
}

TEST_F(MenuFromTheShell, DisabledItemsAreSkipped) {
  // "Beenden" is four steps down from "Speichern" when "Palette speichern"
  // is grey (an RGB image) and five when it is not (grey levels); choosing
  // it leaves the image and the program.
  MakeRgb("rgb.tif", 64, 48);
  EXPECT_EQ(Run("rgb.tif", "{Alt-D}{Down}{Down}{Down}{Down}{Enter}" + Snap("rgb-left")), 0);
  EXPECT_FALSE(Has("rgb-left"));
  // There the fourth item is "Drucken", whose message (no printer
  // configured) takes the first Esc.
  EXPECT_EQ(
      Run("big.tif", "{Alt-D}{Down}{Down}{Down}{Down}{Enter}" + Snap("grey-stays") + "{Esc}{Esc}"),
      0);
  EXPECT_TRUE(Has("grey-stays"));
  // Up from the first item wraps to the last.
  EXPECT_EQ(Run("big.tif", "{Alt-D}{Up}{Enter}" + Snap("wrapped")), 0);
  EXPECT_FALSE(Has("wrapped"));
}

TEST_F(ViewFromTheShell, HelpPagesAndTheInformationWindowComeAndGo) {
  MakeGrey("big.tif", 400, 300);
  EXPECT_EQ(Run("big.tif", Snap("image") + "{F1}" + Snap("page1") + "x" + Snap("page2") + "x" +
                               Snap("back") + "t" + Snap("colour") + "x" + Snap("info-before") +
                               "{Alt-H}i" + Snap("info") + "x" + Snap("info-after") + "{Esc}"),
            0);
  const machine::Frame image = Frame("image");
  const machine::Frame page1 = Frame("page1"), page2 = Frame("page2");
  // The window body's grey (176 through the 6-bit DAC) fills the middle.
  const uint32_t body = 0xB0B0B0;
  EXPECT_EQ(At(page1, 5, kScreenH / 2), At(image, 5, kScreenH / 2));
  EXPECT_NE(page1.pixels, image.pixels);
  EXPECT_NE(page1.pixels, page2.pixels);
  EXPECT_EQ(At(Frame("colour"), kScreenW / 2 + 60, kScreenH / 2 + 30) == body ||
                Frame("colour").pixels != image.pixels,
            true);
  EXPECT_EQ(Frame("back").pixels, image.pixels);
  EXPECT_NE(Frame("info").pixels, image.pixels);
  EXPECT_EQ(Frame("info-after").pixels, image.pixels);
}

}  // namespace
