// Our pictures as real terminals show them, under Xvfb: xterm emulating a
// VT340 for sixel and in UTF-8 with direct colour for half-blocks, and
// kitty; each window photographed and compared with the frame scaled the
// same way.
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

class TerminalPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quoll_terminal_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The top left width x height pixels of a terminal's window after it was
  // sent bytes; window gets the window's size.
  machine::Frame Show(const std::string& bytes, int width, int height, const std::string& terminal,
                      const std::string& options, std::pair<int, int>* window = nullptr) {
    EXPECT_EQ(::access("/usr/bin/xvfb-run", X_OK), 0) << "xvfb-run missing: install xvfb";
    EXPECT_EQ(::access(("/usr/bin/" + terminal).c_str(), X_OK), 0)
        << terminal << " missing: install it (tools/deps.sh test)";
    EXPECT_EQ(::access("/usr/bin/xwd", X_OK), 0) << "xwd missing: install x11-apps";
    const fs::path input = dir_ / "bytes", shot = dir_ / "shot.png";
    std::ofstream(input, std::ios::binary) << bytes;
    const std::string command =
        "xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' sh " QUOLL_SOURCE_DIR
        "/tests/host/terminal_shot.sh " +
        input.string() + " " + shot.string() + " " + std::to_string(width) + "x" +
        std::to_string(height) + " " + terminal + " " + options;
    // xvfb-run -a can lose the race for a display number to another X
    // server starting at the same moment: then it is tried again.
    const fs::path errors = dir_ / "errors";
    int status = -1;
    for (int attempt = 0; attempt < 3 && status != 0; ++attempt) {
      status = std::system((command + " 2>" + errors.string()).c_str());
    }
    std::ifstream errorText(errors);
    EXPECT_EQ(status, 0) << command << "\n" << errorText.rdbuf();
    machine::Frame screen;
    EXPECT_TRUE(ReadPng(shot.string(), screen)) << "no screenshot";
    if (window) {
      std::ifstream size(shot.string() + ".window");
      EXPECT_TRUE(size >> window->first >> window->second) << "no window size";
    }
    return screen;
  }

  // An xterm of kColumns x kRows cells of 10 x 20 pixels.
  machine::Frame ShowInXterm(const std::string& bytes, const std::string& options) {
    EXPECT_TRUE(fs::exists("/usr/share/fonts/X11/misc/10x20.pcf.gz"))
        << "the 10x20 font is missing: install xfonts-base";
    return Show(bytes, kColumns * kCellWidth, kRows * kCellHeight, "xterm",
                std::string("-u8 -fn ") + kFont + " -geometry " + std::to_string(kColumns) + "x" +
                    std::to_string(kRows) + " " + options);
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

// How many pixels differ by more than tolerance in a channel; the first few
// are reported.
int WrongPixels(const machine::Frame& screen, const machine::Frame& want, int tolerance) {
  int wrong = 0;
  for (size_t i = 0; i < want.pixels.size(); ++i) {
    if (ChannelDifference(screen.pixels[i], want.pixels[i]) > tolerance && wrong++ < 5) {
      ADD_FAILURE() << "at " << i % want.width << "," << i / want.width << ": " << std::hex
                    << screen.pixels[i] << " instead of " << want.pixels[i];
    }
  }
  return wrong;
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

TEST_F(TerminalPictureTest, SixelShowsAVgaScreenPixelForPixel) {
  const machine::Frame frame = SixteenColours(320, 200, 4.0 / 3.0);
  const machine::Frame screen =
      ShowInXterm(EncodePicture(frame, PictureProtocol::kSixel, kGeometry), kVt340);
  ASSERT_EQ(screen.width, 800);
  ASSERT_EQ(screen.height, 480);
  // Sixel keeps off the last row, which stays black.
  machine::Frame want = ComposeArea(frame, 800, 460, ScaleNearest);
  want.pixels.resize(800 * 480, 0);
  EXPECT_EQ(WrongPixels(screen, want, 3), 0);
}

TEST_F(TerminalPictureTest, SixelShowsATrueColourFrameDithered) {
  const machine::Frame frame = SmoothColours(640, 480, 4.0 / 3.0);
  const machine::Frame screen =
      ShowInXterm(EncodePicture(frame, PictureProtocol::kSixel, kGeometry), kVt340);
  ASSERT_EQ(screen.width, 800);
  ASSERT_EQ(screen.height, 480);
  // The colour of 8x8 blocks kept through the dither: closely on the whole,
  // never far off (the ramps' extremes lie outside the palette's means).
  machine::Frame want = ComposeArea(frame, 800, 460, ScaleAreaAverage);
  want.pixels.resize(800 * 480, 0);
  int total = 0, blocks = 0;
  for (int y = 0; y < 480; y += 8) {
    for (int x = 0; x < 800; x += 8) {
      const int error = ChannelDifference(Mean(screen, x, y, 8, 8), Mean(want, x, y, 8, 8));
      ASSERT_LE(error, 40) << "block at " << x << "," << y;
      total += error;
      ++blocks;
    }
  }
  EXPECT_LE(total / blocks, 6);
}

TEST_F(TerminalPictureTest, HalfBlocksShowTheFrameInTheirHalfCells) {
  const machine::Frame frame = SixteenColours(320, 200, 4.0 / 3.0);
  const machine::Frame screen =
      ShowInXterm(EncodePicture(frame, PictureProtocol::kHalfBlocks, kGeometry), "");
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

// Kitty's cells come from its own font: measured first, then the picture
// made for them, shown at its own size, pixel for pixel.
TEST_F(TerminalPictureTest, KittyShowsTheFramesColoursPixelForPixel) {
  const std::string options = "-o initial_window_width=80c -o initial_window_height=24c";
  std::pair<int, int> window;
  Show("", 1, 1, "kitty", options, &window);
  const CellGeometry g{kColumns, kRows, window.first / kColumns, window.second / kRows};
  ASSERT_GT(g.cellWidth, 0);
  ASSERT_GT(g.cellHeight, 0);
  const int width = kColumns * g.cellWidth, height = kRows * g.cellHeight;
  for (const machine::Frame& frame :
       {SixteenColours(320, 200, 4.0 / 3.0), Pattern(640, 480, 4.0 / 3.0)}) {
    const machine::Frame screen =
        Show(EncodePicture(frame, PictureProtocol::kKitty, g), width, height, "kitty", options);
    ASSERT_EQ(screen.width, width);
    ASSERT_EQ(screen.height, height);
    const machine::Frame want = ComposeArea(frame, width, height, ScaleAreaAverage);
    EXPECT_EQ(WrongPixels(screen, want, 2), 0);
  }
}

}  // namespace
}  // namespace host
