/*
 * Checks the PNG writer and reader against ImageMagick in both directions, then feeds the reader
 * damaged files that it has to refuse. Test pictures hold one 0xRRGGBB value per pixel, row by
 * row, and are compared exactly. Each test works in a directory of its own, which is deleted
 * afterwards. Tests that need the convert program are skipped where it cannot be run.
 */
#include "host/png.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr const char* kConvert = "/usr/bin/convert";

class PngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process number and test name together keep tests that run at the same time out of each
    // other's files.
    dir_ = fs::temp_directory_path() /
           ("quoll_png_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static bool HaveConvert() { return ::access(kConvert, X_OK) == 0; }
  // Returns the raw status of system(), which is 0 only when the command ran and ended with code
  // 0.
  static int Run(const std::string& command) { return std::system(command.c_str()); }
  // A file that cannot be opened gives an empty vector, so callers compare the size before they
  // index.
  static std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // A picture with every channel varying, odd sizes and repeated runs.
  static machine::Frame Pattern(int w, int h) {
    machine::Frame f;
    f.width = w;
    f.height = h;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // The mask wraps each channel at 256: red at x = 7 is 259 & 0xFF = 3.
        uint32_t r = (x * 37) & 0xFF, g = (y * 91) & 0xFF, b = ((x ^ y) * 13) & 0xFF;
        // Rows 0, 5, 10 and so on are one flat grey, which gives the compressor long runs.
        if (y % 5 == 0) r = g = b = 0xAA;
        f.pixels.push_back((r << 16) | (g << 8) | b);
      }
    }
    return f;
  }
  // Writes the frame as a binary PPM, a format ImageMagick reads exactly.
  void WritePpm(const std::string& path, const machine::Frame& f) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << f.width << " " << f.height << "\n255\n";
    for (uint32_t p : f.pixels) {
      // The cast keeps the low eight bits, so the three shifts write red, green and blue in the
      // order PPM wants.
      out.put(static_cast<char>(p >> 16)).put(static_cast<char>(p >> 8)).put(static_cast<char>(p));
    }
  }

  fs::path dir_;
};

TEST_F(PngTest, WrittenPngOpensInImageMagickWithTheSamePixels) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick is not installed";
  machine::Frame f = Pattern(37, 23);
  ASSERT_TRUE(WritePng(Path("a.png"), f));
  ASSERT_EQ(Run(std::string(kConvert) + " " + Path("a.png") + " -depth 8 rgb:" + Path("a.rgb")), 0);
  std::vector<uint8_t> rgb = Bytes(Path("a.rgb"));
  // 37 x 23 pixels make 851 x 3 = 2553 bytes. Stopping here on a wrong size keeps the loop below
  // inside the buffer.
  ASSERT_EQ(rgb.size(), f.pixels.size() * 3);
  for (size_t i = 0; i < f.pixels.size(); ++i) {
    uint32_t p = (rgb[3 * i] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2];
    ASSERT_EQ(p, f.pixels[i]) << "pixel " << i;
  }
  machine::Frame back;
  ASSERT_TRUE(ReadPng(Path("a.png"), back));
  EXPECT_EQ(back.width, 37);
  EXPECT_EQ(back.height, 23);
  EXPECT_EQ(back.pixels, f.pixels);
}

TEST_F(PngTest, ReadsWhatImageMagickWrites) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick is not installed";
  machine::Frame f = Pattern(29, 17);
  WritePpm(Path("in.ppm"), f);
  // Palette PNGs need few colours: a four-colour picture for PNG8.
  machine::Frame few = f;
  // Keeps the top two bits of red, leaving 0x00, 0x40, 0x80 and 0xC0; the grey rows of 0xAA become
  // 0x80.
  for (uint32_t& p : few.pixels) p &= 0xC00000;
  WritePpm(Path("few.ppm"), few);
  // The same picture must come back from 8-bit RGB, from RGB with alpha and from 16-bit channels;
  // only the palette case expects the reduced one.
  struct Case {
    const char* format;
    const char* input;
    const machine::Frame* expected;
  } cases[] = {
      {"PNG24", "in.ppm", &f},
      {"PNG32", "in.ppm", &f},
      {"PNG48", "in.ppm", &f},
      {"PNG8", "few.ppm", &few},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::string out = Path(std::string(c.format) + ".png");
    ASSERT_EQ(Run(std::string(kConvert) + " " + Path(c.input) +
                  " -define png:compression-filter=5 " + c.format + ":" + out),
              0);
    machine::Frame back;
    ASSERT_TRUE(ReadPng(out, back));
    EXPECT_EQ(back.width, c.expected->width);
    EXPECT_EQ(back.height, c.expected->height);
    EXPECT_EQ(back.pixels, c.expected->pixels);
  }
}

TEST_F(PngTest, DamagedFilesAreRefused) {
  machine::Frame f = Pattern(8, 8);
  ASSERT_TRUE(WritePng(Path("good.png"), f));
  std::vector<uint8_t> good = Bytes(Path("good.png"));
  // Stores the bytes under the given name and tells whether ReadPng accepts them.
  auto variant = [&](const std::string& name, std::vector<uint8_t> bytes) {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    machine::Frame out;
    return ReadPng(Path(name), out);
  };
  // The unchanged copy has to be accepted, which shows that the refusals below come from the
  // damage and not from the helper.
  EXPECT_TRUE(variant("copy.png", good));
  // The cuts fall inside the 8-byte signature, inside the IHDR data (bytes 16 to 28), in the
  // middle, and just before the last CRC byte.
  for (size_t cut : {size_t{4}, size_t{20}, good.size() / 2, good.size() - 1}) {
    EXPECT_FALSE(variant("cut.png", std::vector<uint8_t>(good.begin(), good.begin() + cut))) << cut;
  }
  std::vector<uint8_t> flipped = good;
  flipped[good.size() / 2] ^= 0x40;  // inside IDAT: the CRC no longer matches
  EXPECT_FALSE(variant("crc.png", flipped));
  std::vector<uint8_t> huge = good;
  // Chunk lengths are big-endian and follow the signature, so byte 8 is the highest one: 13
  // becomes 0x7F00000D.
  huge[8] = 0x7F;  // IHDR length far beyond the file
  EXPECT_FALSE(variant("length.png", huge));
  machine::Frame none;
  EXPECT_FALSE(ReadPng(Path("missing.png"), none));
  // The writer reports failure for a directory that does not exist instead of creating it.
  EXPECT_FALSE(WritePng(Path("no/such/dir/x.png"), f));
}

}  // namespace
}  // namespace host
