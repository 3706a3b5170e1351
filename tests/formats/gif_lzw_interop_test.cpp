// The GIF LZW engines against ImageMagick: its GIF data decodes to its own
// pixels, and GIF files around our coded data read back in ImageMagick.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "formats/gif_test_support.h"
#include "formats/lzw.h"
#include "store/test_machine.h"

namespace {

using gif_testing::RunForBytes;

// A file that cannot be opened gives an empty vector, which ParseGif then refuses as too short.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct GifImage {
  int width = 0, height = 0;
  std::vector<uint8_t> palette;  // 3 bytes an entry
  uint8_t minimumCodeSize = 0;
  // This is the position of the sub-block's length byte, directly behind the minimum code size,
  // and it is where the decoder's source has to start.
  size_t dataOffset = 0;  // first data sub-block
};

// The first image of a GIF file (not interlaced).
bool ParseGif(const std::vector<uint8_t>& f, GifImage& g) {
  // The 13 bytes are the six of the signature and version and the seven of the screen descriptor.
  // Of the signature only the G is checked.
  if (f.size() < 13 || f[0] != 'G') return false;
  size_t at = 13;
  if (f[10] & 0x80) {
    // The low three bits n stand for 2^(n+1) entries of three bytes: a packed byte of 0x87 gives 3
    // << 8 = 768 bytes.
    size_t n = 3u << ((f[10] & 7) + 1);
    g.palette.assign(f.begin() + 13, f.begin() + 13 + n);
    at += n;
  }
  while (at < f.size()) {
    if (f[at] == 0x21) {
      // Steps over the introducer and label, then from one length byte to the next until the zero
      // terminator. For 21 F9 04 and four data bytes, the jump of 5 lands on the terminator, and
      // the increment below leaves it behind.
      at += 2;
      while (at < f.size() && f[at] != 0) at += f[at] + 1u;
      ++at;
    } else if (f[at] == 0x2C) {
      // Sizes are stored low byte first: 2D 01 is 0x12D, a width of 301.
      g.width = f[at + 5] | f[at + 6] << 8;
      g.height = f[at + 7] | f[at + 8] << 8;
      uint8_t packed = f[at + 9];
      at += 10;
      if (packed & 0x80) {
        size_t n = 3u << ((packed & 7) + 1);
        // A local table replaces the global one read earlier, because this image's indices refer
        // to it.
        g.palette.assign(f.begin() + at, f.begin() + at + n);
        at += n;
      }
      // The test appends rows in the order the decoder delivers them, which is top to bottom only
      // without interlacing.
      if (packed & 0x40) return false;  // interlaced
      g.minimumCodeSize = f[at];
      g.dataOffset = at + 1;
      return true;
    } else {
      return false;
    }
  }
  return false;
}

TEST(GifLzwInterop, ImageMagickGifsDecodeToItsPixels) {
  testing_support::TempDir dir;
  struct Case {
    const char* source;
    int colours;
  };
  for (Case c :
       {Case{"rose:", 256}, Case{"rose:", 4}, Case{"rose:", 2}, Case{"-size 301x77 plasma:", 64}}) {
    SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.colours));
    std::string gif = (dir.Path() / "im.gif").string();
    std::string make = "/usr/bin/convert -seed 3 " + std::string(c.source) + " -colors " +
                       std::to_string(c.colours) + " " + gif;
    ASSERT_EQ(std::system(make.c_str()), 0);
    auto file = ReadFile(gif);
    GifImage g;
    ASSERT_TRUE(ParseGif(file, g));
    // The source views the bytes of `file`, which must stay alive until decoding has finished.
    formats::MemorySource src(std::span<const uint8_t>(file).subspan(g.dataOffset));
    std::vector<uint8_t> rgb;
    auto e = formats::GifLzwDecode(g.minimumCodeSize, static_cast<uint16_t>(g.width), src,
                                   [&](const uint8_t* row) {
                                     // A row holds one index per pixel. Each is replaced by its
                                     // three palette bytes, so the result has the layout of the
                                     // raw RGB that convert writes below.
                                     for (int x = 0; x < g.width; ++x) {
                                       rgb.insert(rgb.end(), g.palette.begin() + 3 * row[x],
                                                  g.palette.begin() + 3 * row[x] + 3);
                                     }
                                     return true;
                                   });
    ASSERT_EQ(e, formats::GifLzwError::kNone);
    auto expected = RunForBytes("/usr/bin/convert " + gif + " -depth 8 rgb:-");
    EXPECT_EQ(rgb.size(), expected.size());
    EXPECT_TRUE(rgb == expected);
  }
}

TEST(GifLzwInterop, OurCodedDataReadsBackInImageMagick) {
  testing_support::TempDir dir;
  std::mt19937 rng(5);
  for (uint8_t m : {2, 4, 8}) {
    SCOPED_TRACE(int(m));
    // Both sizes stay below 256, so the header and the descriptor can hold each as one byte
    // followed by a zero high byte.
    const int w = 123, h = 45, colours = 1 << m;
    std::vector<uint8_t> pixels(w * h);
    // The value steps up every seven pixels and jitters by 0 to 2, which mixes repeats with
    // changes. The modulo keeps it a valid index: at m = 2, pixel 14 with a jitter of 2 becomes 4
    // % 4 = 0.
    for (int i = 0; i < w * h; ++i) pixels[i] = static_cast<uint8_t>((i / 7 + rng() % 3) % colours);
    std::vector<uint8_t> file = {'G',
                                 'I',
                                 'F',
                                 '8',
                                 '9',
                                 'a',
                                 static_cast<uint8_t>(w),
                                 0,
                                 static_cast<uint8_t>(h),
                                 0,
                                 static_cast<uint8_t>(0xF0 | (m - 1)),
                                 0,
                                 0};
    for (int i = 0; i < colours; ++i) {
      // Red rises with each index, by 85 at m = 2, 17 at m = 4 and 1 at m = 8, so no two entries
      // share a colour and a wrong index shows in the result.
      file.insert(file.end(), {static_cast<uint8_t>(i * 255 / (colours - 1)),
                               static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i)});
    }
    // The descriptor puts the frame at 0, 0 with neither a local table nor interlacing. Its last
    // byte, m, is the minimum code size that precedes the data.
    file.insert(file.end(),
                {0x2C, 0, 0, 0, 0, static_cast<uint8_t>(w), 0, static_cast<uint8_t>(h), 0, 0, m});
    auto e = formats::GifLzwEncode(
        m, w, h,
        [&](int32_t y, uint8_t* row) {
          std::copy_n(pixels.begin() + y * w, w, row);
          return true;
        },
        [&](const uint8_t* b, uint32_t n) {
          // Only the trailer is added after encoding, so the bytes arriving here must already
          // include the sub-block lengths and the closing zero block.
          file.insert(file.end(), b, b + n);
          return true;
        });
    ASSERT_EQ(e, formats::GifLzwError::kNone);
    file.push_back(0x3B);
    std::string gif = (dir.Path() / "ours.gif").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // convert opens it.
    std::ofstream(gif, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    auto got = RunForBytes("/usr/bin/convert " + gif + " -depth 8 rgb:-");
    ASSERT_EQ(got.size(), pixels.size() * 3);
    for (int i = 0; i < w * h; ++i) {
      const int p = pixels[i];
      ASSERT_EQ(got[3 * i], p * 255 / (colours - 1)) << "pixel " << i;
      ASSERT_EQ(got[3 * i + 1], static_cast<uint8_t>(p * 37)) << "pixel " << i;
    }
  }
}

}  // namespace
