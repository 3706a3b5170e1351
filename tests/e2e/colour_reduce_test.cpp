// The real quoll binary reducing a photo (ImageMagick's built-in rose,
// enlarged) through "O" and the "Farbreduktion" dialog with every palette
// method and every error diffusion, then saving it as TIFF. libtiff reads
// each result as a palette image of the right depth with no more colours
// than asked, and its PSNR against the source stays above a floor that a
// wrong palette or a broken diffusion would fall under.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "store/test_machine.h"
#include "viewer_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 200, kHeight = 150;

class ReduceFromTheViewLoop : public ::testing::Test {
 protected:
  ReduceFromTheViewLoop() { e2e::MakeViewerFolders(dir_.Path()); }

  void SetUp() override {
    const fs::path photo = dir_.Path() / "pics" / "photo.tif";
    ASSERT_TRUE(e2e::WriteRosePhoto(photo, kWidth, kHeight)) << e2e::kNoConvert;
    source_ = ReadRgba(photo);
    ASSERT_EQ(source_.size(), static_cast<size_t>(kWidth) * kHeight);
  }

  int Run(const std::string& keys, const std::string& file = "photo.tif") {
    return e2e::RunViewer(dir_.Path(), file, keys);
  }

  static std::vector<uint32_t> ReadRgba(const fs::path& file) {
    std::vector<uint32_t> pixels;
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    if (!tif) return pixels;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    pixels.resize(static_cast<size_t>(w) * h);
    if (!TIFFReadRGBAImageOriented(tif, w, h, pixels.data(), ORIENTATION_TOPLEFT, 0))
      pixels.clear();
    TIFFClose(tif);
    return pixels;
  }

  double Psnr(const std::vector<uint32_t>& result) const {
    double sum = 0;
    for (size_t i = 0; i < source_.size(); ++i)
      for (int shift : {0, 8, 16}) {
        const double d = double((source_[i] >> shift) & 255) - double((result[i] >> shift) & 255);
        sum += d * d;
      }
    const double mse = sum / (3.0 * source_.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
  }

  // The saved file, whatever case the drive gave its name.
  fs::path Saved(const std::string& name) const {
    return e2e::FindByDosName(dir_.Path() / "pics", name);
  }

  testing_support::TempDir dir_;
  std::vector<uint32_t> source_;
};

struct ReduceCase {
  const char* keys;  // method, colour count and start index, diffusion
  int colours;       // at most this many indices in use
  int bits;
  double minPsnr;
};

TEST_F(ReduceFromTheViewLoop, EveryMethodAndDiffusionSavesAPaletteTiffLibtiffReads) {
  const ReduceCase cases[] = {
      {"P256{Enter}K", 256, 8, 30},
      {"P256{Enter}F", 256, 8, 30},
      {"M256{Enter}F", 256, 8, 30},
      {"M256{Enter}M", 256, 8, 30},
      {"M256{Enter}Z", 256, 8, 30},
      {"M200{Enter}20{Enter}F", 200, 8, 28},
      {"M8{Enter}{Enter}F", 8, 4, 19},
      {"P8{Enter}{Enter}Z", 8, 4, 17},
      {"3K", 256, 8, 18},
      {"3Z", 256, 8, 18},
      {"SF", 16, 4, 13},
      {"WM", 16, 4, 10},
      {"AZ", 16, 4, 19},
      {"GF", 16, 4, 12},
  };
  int n = 0;
  for (const ReduceCase& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::string name = "RED" + std::to_string(++n) + ".TIF";
    ASSERT_EQ(Run(std::string("O") + c.keys + "S{Enter}{Enter}" + name + "{Enter}UI{Esc}"), 0);
    const fs::path saved = Saved(name);
    ASSERT_FALSE(saved.empty()) << name << " not written";

    TIFF* tif = TIFFOpen(saved.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint16_t photometric = 0, bits = 0, samples = 0;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    EXPECT_EQ(photometric, PHOTOMETRIC_PALETTE);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(samples, 1);
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
    std::set<int> used;
    for (uint32_t y = 0; y < kHeight; ++y) {
      ASSERT_EQ(TIFFReadScanline(tif, row.data(), y), 1);
      for (int x = 0; x < kWidth; ++x)
        used.insert(bits == 8 ? row[x] : (row[x / 2] >> (x % 2 ? 0 : 4)) & 15);
    }
    TIFFClose(tif);
    EXPECT_LE(static_cast<int>(used.size()), c.colours);
    if (std::string(c.keys).find("20{Enter}") != std::string::npos) {
      for (int index : used) EXPECT_TRUE(index >= 20 && index < 220) << index;
    }

    const std::vector<uint32_t> result = ReadRgba(saved);
    ASSERT_EQ(result.size(), source_.size());
    const double psnr = Psnr(result);
    RecordProperty(name, std::to_string(psnr));
    EXPECT_GE(psnr, c.minPsnr);
    std::printf("%-24s colours %3zu  PSNR %.2f dB\n", c.keys, used.size(), psnr);
  }
}

TEST_F(ReduceFromTheViewLoop, SavedPaletteIsTheColourMapOfTheSavedImage) {
  // "P" is refused for the RGB image; after "O" it writes the palette under
  // the image's name with ".PAL".
  ASSERT_EQ(Run("P OP256{Enter}FP{Enter}{Enter}S{Enter}{Enter}RED.TIF{Enter}UI{Esc}"), 0);
  const fs::path pal = Saved("PHOTO.PAL"), tiff = Saved("RED.TIF");
  ASSERT_FALSE(pal.empty());
  ASSERT_FALSE(tiff.empty());
  ASSERT_EQ(fs::file_size(pal), 768u);
  std::ifstream in(pal, std::ios::binary);
  std::vector<uint8_t> bytes(768);
  in.read(reinterpret_cast<char*>(bytes.data()), 768);

  TIFF* tif = TIFFOpen(tiff.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
  ASSERT_EQ(TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b), 1);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(bytes[3 * i], r[i] >> 8) << i;
    EXPECT_EQ(bytes[3 * i + 1], g[i] >> 8) << i;
    EXPECT_EQ(bytes[3 * i + 2], b[i] >> 8) << i;
  }
  TIFFClose(tif);
}

TEST_F(ReduceFromTheViewLoop, AGreyImageIsRefusedAndNotChanged) {
  const fs::path grey = dir_.Path() / "pics" / "grey.tif";
  ASSERT_EQ(std::system(("convert rose: -colorspace Gray -depth 8 -compress none '" +
                         grey.string() + "' 2>/dev/null")
                            .c_str()),
            0);
  // The refusal waits for a key; the image stays unchanged, so Esc leaves
  // without the question whether to save.
  EXPECT_EQ(Run("O {Esc}", "grey.tif"), 0);
}

}  // namespace
