// The real program shows the information screen of a TIFF named on its
// command line (a {text} snapshot of the headless machine).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "configured_home.h"
#include "store/test_machine.h"
#include "tiff_test_support.h"

namespace {

// Writes a small grey TIFF into a temporary directory, runs the built program on it through the
// shell with no display and a scripted list of keys, and compares the text snapshot the script
// leaves behind. The keys take the snapshot before the first Esc, because Esc clears the
// information screen. The exit status is not looked at; a run that never reaches the screen shows
// up as a missing snapshot.
TEST(InfoScreenEndToEnd, QuollShowsTheLinesOfATiff) {
  testing_support::TempDir dir;
  tiff_testing::TiffBuilder b;
  b.Image(640, 480, 8, 1, 1, std::vector<uint8_t>(640 * 480, 0x80)).Rational(282, 300, 1);
  // The zero YResolution takes over the 300 of X, so the height below is 480 / 300 x 2.54 = 4.06
  // cm.
  b.Rational(283, 0, 1).Ascii(315, "Ada");
  auto file = b.Build();
  const auto tif = dir.Path() / "bild.tif";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the program starts.
  std::ofstream(tif, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  const auto snap = dir.Path() / "info.txt";
  testing_support::ConfigureHome(dir.Path());
  std::string command = "cd " + dir.Path().string() +
                        " && QUOLL_DISPLAY=none QUOLL_HOME=" + dir.Path().string() +
                        " QUOLL_KEYS='{text " + snap.string() + "}{Esc}{Esc}{Esc}' " +
                        QUOLL_BINARY + " " + tif.string() + " > /dev/null 2>&1";
  std::system(command.c_str());
  std::ifstream in(snap);
  ASSERT_TRUE(in) << "no snapshot";
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rows.push_back(line);
  }
  // The name as the program sees it: the DOS path of the host file.
  auto title = std::find_if(rows.begin(), rows.end(), [](const std::string& r) {
    return r.starts_with("Bildinformationen zu ");
  });
  ASSERT_NE(title, rows.end());
  // 21 is the length of "Bildinformationen zu ", leaving just the path.
  const std::string name = title->substr(21);
  EXPECT_TRUE(name.ends_with("\\BILD.TIF")) << name;
  std::string rule;
  for (size_t i = 0; i < name.size() + 21; ++i) rule += "─";
  const std::vector<std::string> expected = {
      "Bildinformationen zu " + name,
      rule,
      "",
      "Filetyp: II, Version: 42",
      "",
      "Artist: Ada",
      "Photometrische Interpretation: 1 (256 Graustufen)",
      "Kompression: keine",
      "Bildbreite:           640 Pixel (300 Pixel pro Zoll) =  5.42 cm",
      "Bildhöhe:             480 Pixel (300 Pixel pro Zoll) =  4.06 cm",
      "Dateigröße: " + std::to_string((file.size() + 512) / 1024) +
          " KBytes, unkomprimiert: 300 KBytes",
      "",
  };
  // The range built in the next line would run past the end of a snapshot that was cut short,
  // hence the fatal check first.
  ASSERT_GE(rows.end() - title, static_cast<long>(expected.size()));
  EXPECT_EQ(std::vector<std::string>(title, title + expected.size()), expected);
  // The question follows, after the mouse hints when a mouse is present.
  EXPECT_NE(std::find(title, rows.end(), "Abbruch mit [Esc] oder weiter mit beliebiger Taste..."),
            rows.end());
}

}  // namespace
