// Our pictures as a real terminal shows them: xterm under Xvfb, emulating a
// VT340 for sixel and in UTF-8 with direct colour for half-blocks, its
// window photographed and compared with the frame scaled the same way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/picture_frames.h"
#include "host/png.h"
#include "host/terminal_picture.h"
#include "host/terminal_picture_scale.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 80, kRows = 24, kCellWidth = 10, kCellHeight = 20;
constexpr const char* kFont = "-misc-fixed-medium-r-normal--20-200-75-75-c-100-iso10646-1";

class XtermPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quoll_xterm_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The screenshot of an xterm of kColumns x kRows cells of 10x20 pixels
  // after it was sent bytes.
  machine::Frame Show(const std::string& bytes, const std::string& xtermOptions) {
    for (const char* tool : {"/usr/bin/xvfb-run", "/usr/bin/xterm", "/usr/bin/xwd"}) {
      EXPECT_EQ(::access(tool, X_OK), 0)
          << tool << " missing: install xvfb, xterm and x11-apps (tools/deps.sh test)";
    }
    EXPECT_TRUE(fs::exists("/usr/share/fonts/X11/misc/10x20.pcf.gz"))
        << "the 10x20 font is missing: install xfonts-base";
    const fs::path input = dir_ / "bytes", shot = dir_ / "shot.png";
    std::ofstream(input, std::ios::binary) << bytes;
    const std::string command =
        "xvfb-run -a -s '-screen 0 1024x768x24 -nolisten tcp' sh " QUOLL_SOURCE_DIR
        "/tests/host/xterm_shot.sh " +
        input.string() + " " + shot.string() + " " + std::to_string(kColumns * kCellWidth) + "x" +
        std::to_string(kRows * kCellHeight) + " -u8 -fn " + kFont + " -geometry " +
        std::to_string(kColumns) + "x" + std::to_string(kRows) + " " + xtermOptions;
    machine::Frame screen;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(ReadPng(shot.string(), screen)) << "no screenshot";
    return screen;
  }

  fs::path dir_;
};

constexpr const char* kVt340 = "-ti vt340";  // its sixel colour registers as they come
const CellGeometry kGeometry{kColumns, kRows, kCellWidth, kCellHeight};

int ChannelDifference(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift : {16, 8, 0})
    worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return worst;
}

// The mean colour of a rectangle of the screen.
uint32_t Mean(const machine::Frame& screen, int x0, int y0, int w, int h) {
  uint32_t sums[3] = {0, 0, 0};
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      for (int c = 0; c < 3; ++c)
        sums[c] += (screen.pixels[size_t(y) * screen.width + x] >> (16 - 8 * c)) & 0xFF;
  const uint32_t n = uint32_t(w * h);
  return ((sums[0] + n / 2) / n << 16) | ((sums[1] + n / 2) / n << 8) | (sums[2] + n / 2) / n;
}

TEST_F(XtermPictureTest, SixelShowsAVgaScreenPixelForPixel) {
  const machine::Frame frame = SixteenColours(320, 200, 4.0 / 3.0);
  const machine::Frame screen =
      Show(EncodePicture(frame, PictureProtocol::kSixel, kGeometry), kVt340);
  ASSERT_EQ(screen.width, 800);
  ASSERT_EQ(screen.height, 480);
  // Sixel keeps off the last row, which stays black.
  machine::Frame want = ComposeArea(frame, 800, 460, ScaleNearest);
  want.pixels.resize(800 * 480, 0);
  int wrong = 0;
  for (size_t i = 0; i < want.pixels.size(); ++i) {
    if (ChannelDifference(screen.pixels[i], want.pixels[i]) > 3 && wrong++ < 5) {
      ADD_FAILURE() << "at " << i % 800 << "," << i / 800 << ": " << std::hex << screen.pixels[i]
                    << " instead of " << want.pixels[i];
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(XtermPictureTest, SixelShowsATrueColourFrameDithered) {
  const machine::Frame frame = Pattern(640, 480, 4.0 / 3.0);
  const machine::Frame screen =
      Show(EncodePicture(frame, PictureProtocol::kSixel, kGeometry), kVt340);
  ASSERT_EQ(screen.width, 800);
  ASSERT_EQ(screen.height, 480);
  // Blue changes too fast to average: red and green over 8x8 blocks.
  machine::Frame want = ComposeArea(frame, 800, 460, ScaleAreaAverage);
  want.pixels.resize(800 * 480, 0);
  for (int y = 0; y < 480; y += 8) {
    for (int x = 0; x < 800; x += 8) {
      const uint32_t got = Mean(screen, x, y, 8, 8) & 0xFFFF00;
      const uint32_t expected = Mean(want, x, y, 8, 8) & 0xFFFF00;
      ASSERT_LE(ChannelDifference(got, expected), 8) << "block at " << x << "," << y;
    }
  }
}

TEST_F(XtermPictureTest, HalfBlocksShowTheFrameInTheirHalfCells) {
  const machine::Frame frame = SixteenColours(320, 200, 4.0 / 3.0);
  const machine::Frame screen =
      Show(EncodePicture(frame, PictureProtocol::kHalfBlocks, kGeometry), "");
  ASSERT_EQ(screen.width, 800);
  ASSERT_EQ(screen.height, 480);
  const machine::Frame want = ComposeArea(frame, kColumns, 2 * kRows, ScaleAreaAverage);
  for (int y = 0; y < 2 * kRows; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      // The middle of each 10x10 half-cell, clear of the font's edges.
      const uint32_t got = Mean(screen, x * kCellWidth + 2, y * kCellHeight / 2 + 2, 6, 6);
      ASSERT_LE(ChannelDifference(got, want.pixels[size_t(y) * kColumns + x]), 4)
          << "half-cell " << x << "," << y << ": " << std::hex << got;
    }
  }
}

}  // namespace
}  // namespace host
