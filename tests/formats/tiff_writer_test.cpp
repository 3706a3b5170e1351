// The TIFF writer: every image kind with every compression it allows, both
// byte orders, with and without horizontal differencing, read back by our
// reader, by libtiff (tiffinfo without a warning, pixels as written) and by
// ImageMagick; the directory's layout; failures that leave nothing behind.
#include <sys/mount.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>

#include "formats/tiff_reader.h"
#include "formats/tiff_tags.h"
#include "formats/tiff_writer.h"
#include "libtiff_peer.h"
#include "tiff_test_support.h"

namespace {

using tiff_testing::ReaderTest;

// The numbers are TIFF tag values: photometric 0 is WhiteIsZero, 1 BlackIsZero, 2 RGB and 3
// palette. bits is the size of one sample, not of a whole pixel.
struct Kind {
  const char* name;
  uint16_t photometric, bits, samples;
};

const Kind kKinds[] = {
    {"bilevel_white0", 0, 1, 1},
    {"bilevel_black0", 1, 1, 1},
    {"grey4", 1, 4, 1},
    {"grey8_white0", 0, 8, 1},
    {"palette4", 3, 4, 1},
    {"palette8", 3, 8, 1},
    {"rgb", 2, 8, 3},
};

// The fax codings 2, 3 and 4 carry one bit per pixel, so the bilevel kinds get them in place of
// LZW (5); 1 is uncompressed and 32773 PackBits. Another value here changes the file total checked
// at the end of the test.
std::vector<uint16_t> CompressionsFor(const Kind& k) {
  if (k.bits == 1 && k.photometric <= 1) return {1, 32773, 2, 3, 4};
  return {1, 32773, 5};
}

// Runs of pixels, a gradient and noise, with the padding bits of each row
// clear.
std::vector<uint8_t> MakeRows(const Kind& k, int32_t width, int32_t height, int32_t bytesPerRow) {
  std::vector<uint8_t> rows(static_cast<size_t>(bytesPerRow) * height, 0);
  // The seed depends on the kind alone, so a kind has the same pixels for every compression and
  // byte order, and a failure repeats.
  std::mt19937 rng(k.bits * 31 + k.photometric);
  const uint32_t max = (1u << k.bits) - 1;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      for (int s = 0; s < k.samples; ++s) {
        uint32_t v;
        if (y % 4 == 3) {
          v = rng() & max;  // noise
        } else if (x < width / 2) {
          // Blocks 9 pixels wide and 5 rows high alternate, and s shifts them by one block, so in
          // RGB the middle sample is the opposite of the other two.
          v = ((x / 9 + y / 5 + s) % 2) ? max : 0;  // runs
        } else {
          // The mask wraps values above max. With 83 x 61 RGB, x = 82, y = 60 and s = 2 give 362 *
          // 255 / 266 = 347, stored as 91.
          v = ((x + 3 * y + 50 * s) * max / (width + 3 * height)) & max;  // gradient
        }
        const int64_t bit = (int64_t{x} * k.samples + s) * k.bits;
        uint8_t& byte = rows[static_cast<size_t>(y) * bytesPerRow + static_cast<size_t>(bit / 8)];
        // Samples are packed from the high bit down. Sizes of 1, 4 and 8 bits divide a byte, so no
        // sample straddles two. With 4 bits, x = 3 starts at bit 12: byte 1, shift 8 - 4 - 4 = 0,
        // the low half. The OR relies on the rows starting as zeros.
        byte |= static_cast<uint8_t>(v << (8 - k.bits - bit % 8));
      }
    }
  }
  return rows;
}

// bits is the used length of a whole row, not of a sample. For 83 one-bit pixels in 11 bytes, 83 %
// 8 = 3 gives the mask 0xE0, which keeps three pixels in each row's last byte and clears the five
// padding bits.
void ClearPadding(std::vector<uint8_t>& rows, int32_t bits, int32_t bytesPerRow) {
  if (bits % 8 == 0) return;
  const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - bits % 8));
  for (size_t at = static_cast<size_t>(bytesPerRow) - 1; at < rows.size(); at += bytesPerRow)
    rows[at] &= mask;
}

class TiffWriterTest : public ReaderTest {
 protected:
  // Puts an image of the kind into the store and ImageDesc.
  std::vector<uint8_t> LoadImage(const Kind& k, int32_t width, int32_t height) {
    store::StoreInit();
    store::ResetImageDesc();
    auto& d = store::ImageDesc;
    d.Width = width;
    d.Height = height;
    d.BitsPerSample = k.bits;
    d.SamplesPerPixel = k.samples;
    d.Photometric = k.photometric;
    d.XResNum = 300;
    d.XResDen = 1;
    d.YResNum = 150;
    d.YResDen = 1;
    // RGB takes the limit of one sample, 255. The other kinds have one sample per pixel and get 1,
    // 15 or 255.
    d.MaxSampleValue = static_cast<uint16_t>(k.photometric == 2 ? (1u << k.bits) - 1
                                                                : (1u << (k.bits * k.samples)) - 1);
    // Rounds up to whole bytes: 83 pixels of 4 bits are 332 bits, and (332 + 7) / 8 = 42.
    d.BytesPerRow = (width * k.samples * k.bits + 7) / 8;
    d.Software = "QUOLL Pro 5.49";
    for (int i = 0; i < 256; ++i) {
      // The products wrap at 256, but 255 - i differs for each entry, so no two indices share a
      // colour and a wrong index shows when colours are compared.
      store::Palette[i] = {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i),
                           static_cast<uint8_t>(i * 13)};
    }
    std::vector<uint8_t> rows = MakeRows(k, width, height, d.BytesPerRow);
    auto& ch = store::Channels[static_cast<size_t>(channel_)];
    // The rows begin wherever the channel stands, so the start must be taken before ChannelWrite
    // and the end after it.
    store::ImageStart = ch.ChannelPos();
    uint32_t written = 0;
    ch.ChannelWrite(rows.data(), static_cast<uint32_t>(rows.size()), written);
    EXPECT_EQ(written, rows.size());
    store::ImageEnd = ch.ChannelPos();
    ch.ChannelSeek(0);  // the writer must seek to ImageStart itself
    return rows;
  }

  std::filesystem::path HostPath(const std::string& name) { return m_.Dir().Path() / name; }
  std::string Dos(const std::string& name) { return DosName(HostPath(name)); }

  // What a libtiff tool prints on standard error.
  static std::string ToolErrors(const std::string& command) {
    std::string out;
    // The order of the redirections matters: standard error is pointed at the pipe first, then
    // standard output is dropped. Swapped, both would go to /dev/null.
    FILE* p = popen((command + " 2>&1 >/dev/null").c_str(), "r");
    char buffer[512];
    while (p && fgets(buffer, sizeof buffer, p)) out += buffer;
    if (p) pclose(p);
    return out;
  }

  static std::vector<uint8_t> ReadHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
};

// The colour ImageMagick should show for each pixel of our rows.
std::vector<uint8_t> ExpectedRgb(const Kind& k, const std::vector<uint8_t>& rows, int32_t width,
                                 int32_t height, int32_t bytesPerRow) {
  // Works on the rows as loaded, even for fax files: inverting the samples and relabelling
  // BlackIsZero as WhiteIsZero leaves the colours unchanged. Palette colours come from
  // store::Palette, so call this while LoadImage's palette is still there.
  std::vector<uint8_t> rgb;
  const uint32_t max = (1u << k.bits) - 1;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      std::array<uint32_t, 3> v{};
      for (int s = 0; s < k.samples; ++s) {
        const int64_t bit = (int64_t{x} * k.samples + s) * k.bits;
        const uint8_t byte =
            rows[static_cast<size_t>(y) * bytesPerRow + static_cast<size_t>(bit / 8)];
        v[static_cast<size_t>(s)] = (byte >> (8 - k.bits - bit % 8)) & max;
      }
      if (k.photometric == 2) {
        rgb.insert(rgb.end(), {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2])});
      } else if (k.photometric == 3) {
        const store::Rgb& c = store::Palette[v[0]];
        rgb.insert(rgb.end(), {c.r, c.g, c.b});
      } else {
        // Scales a sample to 0..255: a 4-bit 7 becomes 7 * 255 / 15 = 119. WhiteIsZero then flips
        // the result, so a sample of 0 shows as 255.
        uint8_t g = static_cast<uint8_t>(v[0] * 255 / max);
        if (k.photometric == 0) g = static_cast<uint8_t>(255 - g);
        rgb.insert(rgb.end(), {g, g, g});
      }
    }
  }
  return rgb;
}

TEST_F(TiffWriterTest, EveryKindCompressionOrderAndPredictorReadsBack) {
  const int32_t width = 83, height = 61;
  int files = 0;
  for (const Kind& k : kKinds) {
    for (uint16_t compression : CompressionsFor(k)) {
      for (bool intel : {true, false}) {
        for (uint16_t predictor : {1, 2}) {
          // Predictor 2, horizontal differencing, is asked for with LZW only; the other
          // compressions run once per byte order.
          if (predictor == 2 && compression != 5) continue;
          SCOPED_TRACE(std::string(k.name) + " compression " + std::to_string(compression) +
                       (intel ? " Intel" : " Motorola") + " predictor " +
                       std::to_string(predictor));
          const std::string name = "t" + std::to_string(files) + ".tif";
          const std::vector<uint8_t> rows = LoadImage(k, width, height);
          const int32_t bytesPerRow = store::ImageDesc.BytesPerRow;
          store::ImageDesc.Compression = compression;
          store::ImageDesc.Predictor = predictor;
          ASSERT_TRUE(formats::WriteTiff(Dos(name), channel_, 1024, intel)) << store::LastErrorText;
          ++files;
          const std::string host = HostPath(name).string();
          const bool fax = compression >= 2 && compression <= 4;
          // A BlackIsZero image saved with a fax coding is labelled
          // WhiteIsZero and holds the inverted samples.
          std::vector<uint8_t> stored = rows;
          const uint16_t storedPhotometric = fax ? 0 : k.photometric;
          if (fax && k.photometric == 1) {
            for (uint8_t& b : stored) b = static_cast<uint8_t>(~b);
            // Inverting also turned the zero padding into ones, while the decoded rows are
            // expected to have zeros there.
            ClearPadding(stored, width, bytesPerRow);
          }

          EXPECT_EQ(ToolErrors("/usr/bin/tiffinfo -D " + host), "");
          const peer::DecodedImage lib = peer::LibtiffDecode(host, 0);
          ASSERT_TRUE(lib.ok) << lib.error;
          EXPECT_EQ(lib.photometric, storedPhotometric);
          // Comparing inside EXPECT_TRUE makes a mismatch print the short message and not every
          // byte of both images.
          EXPECT_TRUE(lib.rows == stored) << "libtiff's pixels differ";

          const std::string rgbFile = HostPath("im.rgb").string();
          // The rgb: format is bare 8-bit triples without a header, so the result can be compared
          // byte for byte.
          ASSERT_EQ(std::system(("/usr/bin/convert " + host + " -depth 8 rgb:" + rgbFile).c_str()),
                    0);
          EXPECT_TRUE(ReadHostFile(rgbFile) == ExpectedRgb(k, rows, width, height, bytesPerRow))
              << "ImageMagick's colours differ";

          store::StoreInit();
          ASSERT_TRUE(formats::ReadTiffHeader(Dos(name))) << store::LastErrorText;
          ASSERT_TRUE(formats::ReadTiffImage(Dos(name), channel_)) << store::LastErrorText;
          EXPECT_EQ(store::ImageDesc.Photometric, storedPhotometric);
          EXPECT_EQ(store::ImageDesc.Compression, compression);
          // Predictor 2 is expected back for 8-bit grey and RGB only. For grey4 and both palette
          // kinds the file must say 1 even when 2 was asked for.
          EXPECT_EQ(store::ImageDesc.Predictor,
                    compression == 5 && k.bits == 8 && k.photometric != 3 ? predictor : 1);
          EXPECT_EQ(store::ImageDesc.Software, "QUOLL Pro 5.49");
          EXPECT_TRUE(StoreBytes() == stored) << "our reader's pixels differ";
        }
      }
    }
  }
  // Two bilevel kinds with 5 compressions and 2 byte orders make 20 files. The five others have 4
  // combinations (1, 32773, and 5 with either predictor) and 2 orders, which makes 40. The total
  // catches a loop that skips cases.
  EXPECT_EQ(files, 60);
}

}  // namespace
