// The Photo CD reader: the conversion tables on known pixels, an overview
// pack built here with its thumbnails one under the other, the orientation
// byte, damaged files, and ImageMagick's image packs decoded close to
// ImageMagick's and Pillow's own decoding.
#include "formats/pcd_reader.h"

#include <cmath>
#include <cstdlib>

#include "fuzz_seeds.h"
#include "gif_test_support.h"
#include "machine/cp437.h"
#include "tiff_test_support.h"

namespace {

namespace fs = std::filesystem;
using tiff_testing::ReaderTest;

// An overview pack of `count` thumbnails (`stored` of them in the file),
// thumbnail i of luminance 40 + 50 i and neutral chrominance.
std::vector<uint8_t> Overview(int count, int stored, uint8_t orientation = 0) {
  std::vector<uint8_t> f(10240, 0);
  std::memcpy(f.data(), "PCD_OPA", 7);
  f[11] = static_cast<uint8_t>(count);
  f[4610] = orientation;
  for (int i = 0; i < stored; ++i) {
    for (int pair = 0; pair < 64; ++pair) {
      f.insert(f.end(), 2 * 192, static_cast<uint8_t>(40 + 50 * i));
      f.insert(f.end(), 96, 156);
      f.insert(f.end(), 96, 137);
    }
  }
  return f;
}

// The peers convert PhotoYCC with their own floating-point formulas.
// Pillow's comes close to the fixed tables here (about 48 dB); ImageMagick
// reads its own packs with a transfer of its own, about 17 dB from both
// Pillow and us. A misplaced row pair or swapped chrominance falls below.
constexpr double kMinimumPsnrPillow = 40;
constexpr double kMinimumPsnrMagick = 15;

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  const double mse = sum / static_cast<double>(a.size());
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

class PcdReaderTest : public ReaderTest {
 protected:
  bool Load(const std::string& path) {
    const std::string dos = DosName(path);
    return formats::ReadPcdHeader(dos) && formats::ReadPcdImage(dos, channel_);
  }
  bool Load(const std::vector<uint8_t>& bytes) {
    Put("IMAGE.PCD", bytes);
    return Load((m_.Dir().Path() / "IMAGE.PCD").string());
  }
};

TEST_F(PcdReaderTest, ConversionTablesOnKnownPixels) {
  uint8_t rgb[3];
  formats::PhotoYccToRgb(0, 156, 137, rgb);
  EXPECT_EQ((std::vector<uint8_t>(rgb, rgb + 3)), (std::vector<uint8_t>{0, 0, 0}));
  formats::PhotoYccToRgb(255, 156, 137, rgb);
  EXPECT_EQ((std::vector<uint8_t>(rgb, rgb + 3)), (std::vector<uint8_t>{255, 255, 255}));
  // Red from C2, blue from C1, both taking from green.
  formats::PhotoYccToRgb(100, 156, 200, rgb);
  EXPECT_EQ((std::vector<uint8_t>(rgb, rgb + 3)),
            (std::vector<uint8_t>{
                static_cast<uint8_t>((5565 * 100 + 7461 * 200 - 1020090) >> 12),
                static_cast<uint8_t>((5565 * 100 - (1762 * 156 - 797250) - 3798 * 200) >> 12),
                static_cast<uint8_t>((5565 * 100 + 9087 * 156 - 1415137) >> 12)}));
}

TEST_F(PcdReaderTest, OverviewThumbnailsStandOneUnderTheOther) {
  ASSERT_TRUE(Load(Overview(3, 3, 3))) << store::LastErrorText;
  const auto& d = store::ImageDesc;
  EXPECT_EQ(d.Width, 192);
  EXPECT_EQ(d.Height, 384);
  EXPECT_EQ(d.Description, "PhotoCD Overview");
  EXPECT_EQ(d.Photometric, 2);
  EXPECT_EQ(d.XResNum, 300);
  EXPECT_EQ(d.Orientation, 6);
  const std::vector<uint8_t> px = StoreBytes();
  ASSERT_EQ(px.size(), 192u * 384 * 3);
  for (int i = 0; i < 3; ++i) {
    uint8_t want[3];
    formats::PhotoYccToRgb(static_cast<uint8_t>(40 + 50 * i), 156, 137, want);
    for (int row : {i * 128, i * 128 + 127}) {
      for (int x : {0, 191}) {
        const size_t at = (static_cast<size_t>(row) * 192 + x) * 3;
        EXPECT_EQ((std::vector<uint8_t>(px.begin() + at, px.begin() + at + 3)),
                  (std::vector<uint8_t>(want, want + 3)))
            << "thumbnail " << i << " row " << row;
      }
    }
  }
  // A count above what the file holds shows the thumbnails there are.
  ASSERT_TRUE(Load(Overview(12, 2)));
  EXPECT_EQ(store::ImageDesc.Height, 256);
  EXPECT_EQ(store::ImageDesc.Orientation, 1);
}

TEST_F(PcdReaderTest, DamagedFilesFailWithTheirText) {
  std::vector<uint8_t> pack(196608 + 1000, 0);
  std::memcpy(pack.data() + 2048, "PCD_IPI", 7);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* text;
  } cases[] = {
      {"short", std::vector<uint8_t>(100, 0), "Lesefehler"},
      {"no signature", std::vector<uint8_t>(5000, 0), "Falsches PCD-Format"},
      {"no thumbnails", Overview(0, 1), "Datei enthält keine Bilder"},
      {"overview without data", Overview(4, 0), "Lesefehler"},
      {"image pack short of its Base image", pack, "Lesefehler"},
  };
  for (const auto& c : cases) {
    store::LastErrorText.clear();
    EXPECT_FALSE(Load(c.bytes)) << c.name;
    EXPECT_EQ(store::LastErrorText, cp437::FromUtf8(c.text)) << c.name;
  }
}

TEST_F(PcdReaderTest, ImageMagickImagePacksDecodeCloseToThePeers) {
  const fs::path dir = m_.Dir().Path();
  ASSERT_EQ(std::system(("cd '" + dir.string() +
                         "' && /usr/bin/convert -seed 2 -size 768x512 plasma:fractal -blur 0x2 "
                         "src.png && /usr/bin/convert src.png pcd:x.pcd")
                            .c_str()),
            0)
      << "ImageMagick (Debian package imagemagick) is missing";
  const std::string path = (dir / "x.pcd").string();
  ASSERT_TRUE(Load(path)) << store::LastErrorText;
  EXPECT_EQ(store::ImageDesc.Width, 768);
  EXPECT_EQ(store::ImageDesc.Height, 512);
  const std::vector<uint8_t> ours = StoreBytes();
  const std::vector<uint8_t> magick =
      gif_testing::RunForBytes("/usr/bin/convert '" + path + "' -depth 8 rgb:-");
  const std::vector<uint8_t> pillow = gif_testing::RunForBytes(
      "/usr/bin/python3 -c \"import sys; from PIL import Image; "
      "sys.stdout.buffer.write(Image.open('" +
      path + "').convert('RGB').tobytes())\"");
  ASSERT_EQ(magick.size(), ours.size());
  ASSERT_EQ(pillow.size(), ours.size());
  const double psnrMagick = Psnr(ours, magick), psnrPillow = Psnr(ours, pillow);
  std::cout << "PSNR against ImageMagick " << psnrMagick << " dB, against Pillow " << psnrPillow
            << " dB\n";
  EXPECT_GT(psnrMagick, kMinimumPsnrMagick);
  EXPECT_GT(psnrPillow, kMinimumPsnrPillow);
}

TEST_F(PcdReaderTest, FuzzSeedsAndFoundInputsReadOrFailWithAText) {
  fuzz_seeds::ExpectSeedsRead("pcd_reader_fuzz",
                              [this](const std::vector<uint8_t>& bytes) { return Load(bytes); });
}

}  // namespace
