// The real quoll binary, headless, on TIFF files from other writers: a key
// script that runs out while the reader asks a question ends the program
// with the script's exit code (no abort at exit), an RGB image with an
// alpha sample is shown in its colours, a tiled file is refused with a
// German text before any graphics mode, and the grey curve of one image of
// a list does not reach the next.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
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
using tiff_testing::TiffBuilder;

class TiffFilesFromTheShell : public ::testing::Test {
 protected:
  TiffFilesFromTheShell() {
    for (const char* d : {"pics", "tmp", "home"}) fs::create_directories(dir_.Path() / d);
  }

  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_.Path() / "pics" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // /Q: straight to the image. The folder of the pictures is a drive of its
  // own, so that its DOS name cannot meet the alias of another temporary
  // folder. Standard output and error are kept for the checks.
  int Run(const std::string& file, const std::string& keys, const std::string& env = "") {
    const fs::path pics = dir_.Path() / "pics";
    testing_support::ConfigureHome(dir_.Path() / "home", env);
    const std::string command =
        "cd '" + pics.string() + "' && env " + env + " QUOLL_DISPLAY=none QUOLL_KEYS='" + keys +
        "' QUOLL_DRIVES='D=" + pics.string() + "' QUOLL_HOME='" + (dir_.Path() / "home").string() +
        "' TMPDIR='" + (dir_.Path() / "tmp").string() + "' '" QUOLL_BINARY "' /Q " + file + " >'" +
        (dir_.Path() / "stdout.txt").string() + "' 2>'" + (dir_.Path() / "stderr.txt").string() +
        "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Stderr() const { return Text("stderr.txt"); }
  std::string Stdout() const { return Text("stdout.txt"); }
  std::string Text(const std::string& name) const {
    std::ifstream in(dir_.Path() / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }

  testing_support::TempDir dir_;
};

std::vector<uint8_t> Pixels(size_t n, uint8_t value) { return std::vector<uint8_t>(n, value); }

TEST_F(TiffFilesFromTheShell, AScriptThatEndsAtAQuestionEndsWithItsExitCode) {
  // Two images: "Dieses Bild überspringen".
  TiffBuilder first;
  first.Image(8, 4, 8, 1, 1, Pixels(32, 1));
  auto two = first.Build();
  {
    TiffBuilder second;
    second.Image(6, 2, 8, 1, 1, Pixels(12, 2));
    auto tail = second.Build();
    const uint32_t at = static_cast<uint32_t>(two.size());
    // The second file's directory moves behind the first file; its strip
    // offsets point into the first file's data, which is as good.
    const uint32_t ifd = tail[4] | tail[5] << 8 | tail[6] << 16 | uint32_t{tail[7]} << 24;
    two.insert(two.end(), tail.begin() + ifd, tail.end());
    for (int i = 0; i < 4; ++i) two[first.NextIfdField() + i] = static_cast<uint8_t>(at >> (8 * i));
  }
  Put("two.tif", two);
  // BitsPerSample of one value for three samples: "Datei entspricht nicht
  // TIFF-Konvention! Weiter".
  TiffBuilder count;
  count.Image(4, 4, 8, 3, 2, Pixels(48, 3)).Short(258, {8});
  Put("count.tif", count.Build());
  // A code outside the table: "Fehler in LZW-Kodierung. Weiter", asked in
  // the data pass.
  TiffBuilder lzw;
  lzw.Image(8, 4, 8, 1, 1, {}, 4).Short(259, {5}).Data({0x80, 0x4B, 0x00, 0x00});
  lzw.Long(279, {4});
  Put("lzw.tif", lzw.Build());

  for (const char* file : {"two.tif", "count.tif", "lzw.tif"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(Run(file, "{wait 10}"), 3);
    const std::string err = Stderr();
    EXPECT_NE(err.find("key script is used up"), std::string::npos) << err;
    EXPECT_EQ(err.find("terminate"), std::string::npos) << err;
    EXPECT_EQ(err.find("machine fault"), std::string::npos) << err;
  }
}

TEST_F(TiffFilesFromTheShell, RgbWithAnAlphaSampleShowsItsColours) {
  std::vector<uint8_t> rgba;
  for (int i = 0; i < 40 * 30; ++i) rgba.insert(rgba.end(), {200, 100, 50, 128});
  TiffBuilder b;
  b.Image(40, 30, 8, 4, 2, rgba).Short(338, {2});  // ExtraSamples: unassociated alpha
  Put("rgba.tif", b.Build());
  EXPECT_EQ(Run("rgba.tif", "{snap " + Path("rgba.png") + "}{Esc}"), 0) << Stderr();
  machine::Frame f;
  ASSERT_TRUE(host::ReadPng(Path("rgba.png"), f));
  EXPECT_EQ(f.pixels[static_cast<size_t>(f.height / 2) * f.width + f.width / 2] & 0xFFFFFF,
            0xC86432u)
      << Stdout();
}

TEST_F(TiffFilesFromTheShell, ATiledFileIsRefusedInTextMode) {
  TiffBuilder b;
  b.Image(32, 32, 8, 1, 1, Pixels(1024, 5)).Long(322, {16}).Long(323, {16});
  Put("tiled.tif", b.Build());
  Run("tiled.tif", "{wait 10}{Esc}{Esc}");
  // The text screen as the program wrote it, mirrored to standard output.
  const std::string out = Stdout();
  EXPECT_NE(out.find("TIFF-Dateien mit Kacheln (Tiles) werden nicht unterstützt!"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Graphikmodus"), std::string::npos) << out;
}

// The first image of the list has a full curve of dark greys; the second a
// curve of two values for 256 levels, which does not fit and leaves the
// linear greys that libtiff shows.
TEST_F(TiffFilesFromTheShell, ACurveOfOneImageOfAListDoesNotReachTheNext) {
  std::vector<uint8_t> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[i] = static_cast<uint8_t>(i);
  TiffBuilder dark;
  dark.Image(16, 16, 8, 1, 1, ramp).Short(291, std::vector<uint32_t>(256, 3000));
  Put("dark.tif", dark.Build());
  TiffBuilder second;
  second.Image(16, 16, 8, 1, 1, ramp).Short(291, {2000, 0});
  Put("second.tif", second.Build());
  std::ofstream(dir_.Path() / "pics" / "list.lst") << "dark.tif\r\nsecond.tif\r\n";
  const std::string keys = "{wait 10}{Esc}{wait 10}{snap " + Path("second.png") + "}{Esc}{Esc}";
  Run("@list.lst", keys, "QUOLL_ADAPTER=vga");
  machine::Frame f;
  ASSERT_TRUE(host::ReadPng(Path("second.png"), f)) << Stderr();
  ASSERT_EQ(f.width, 320);
  // 1:1, centred on multiples of 8; grey g through the 6-bit DAC.
  int wrong = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const uint32_t k = static_cast<uint32_t>(ramp[y * 16 + x]) >> 2;
      const uint32_t v = (k << 2) | (k >> 4);
      const uint32_t shown = f.pixels[static_cast<size_t>(88 + y) * f.width + 152 + x] & 0xFFFFFF;
      if (shown != (v << 16 | v << 8 | v) && wrong++ == 0) {
        ADD_FAILURE() << "(" << x << ", " << y << ") shows " << std::hex << shown;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
