// The band decoder of the tests read against a real producer of ESC/P:
// Ghostscript's LQ-850 driver prints a page of random rectangles at 180 dpi
// (24-pin bit images ESC * 39, tabs, margins, ESC J feeds), and the decoded
// dots must be the page Ghostscript renders at the same resolution as a
// bitmap (package ghostscript).
#include "print/band_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "print/print_test_support.h"
#include "store/test_machine.h"

namespace {

TEST(BandDecoder, ReadsGhostscriptsLq850PagesDotForDot) {
  testing_support::TempDir dir;
  const std::string ps = (dir.Path() / "dots.ps").string();
  {
    // Three inches by one, with 40 random rectangles on whole points left
    // of the driver's right margin (half an inch).
    std::mt19937 random(3);
    std::ofstream f(ps);
    f << "%!PS\n<< /PageSize [216 72] >> setpagedevice\n";
    for (int i = 0; i < 40; ++i)
      f << 10 + random() % 120 << ' ' << random() % 60 << ' ' << 1 + random() % 40 << ' '
        << 1 + random() % 20 << " rectfill\n";
    f << "showpage\n";
  }
  const auto gs = [&](const std::string& device, const std::string& out) {
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -r180x180 -sDEVICE=" + device +
                                " -o '" + out + "' '" + ps + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "Ghostscript failed (package ghostscript)";
  };
  const std::string escp = (dir.Path() / "dots.lq").string();
  const std::string pbm = (dir.Path() / "dots.pbm").string();
  gs("lq850", escp);
  gs("pbmraw", pbm);

  std::ifstream f(pbm, std::ios::binary);
  // The header's words; Ghostscript puts a comment line among them.
  const auto word = [&f] {
    std::string w;
    while (f >> w && w[0] == '#') std::getline(f, w);
    return w;
  };
  const std::string magic = word();
  const int width = std::stoi(word()), height = std::stoi(word());
  f.get();
  ASSERT_EQ(magic, "P4");
  const int rowBytes = (width + 7) / 8;
  std::string bits((std::istreambuf_iterator<char>(f)), {});
  ASSERT_EQ(bits.size(), static_cast<size_t>(rowBytes) * height);
  std::set<std::pair<int64_t, int64_t>> ink;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (static_cast<uint8_t>(bits[y * rowBytes + x / 8]) & (0x80 >> x % 8)) ink.insert({x, y});
  ASSERT_GT(ink.size(), 1000u);

  const band_testing::Decoded out =
      band_testing::BandDecoder(band_testing::Language::kEscP, 180, 180)
          .Decode(print_testing::ReadFile(escp));
  ASSERT_EQ(out.error, "");
  EXPECT_EQ(out.formFeeds, 1);
  EXPECT_EQ(out.pages[0], ink);
  EXPECT_EQ(out.worstOffGrid, 0);
}

}  // namespace
