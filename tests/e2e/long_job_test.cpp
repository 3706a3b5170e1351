// Long jobs through the real quoll binary with no display and a key script:
// a job that checks the keyboard for an abort once per row, with nothing
// the machine can see between the checks (the work is in the image store),
// runs to its end, and the script's next keys reach the commands after it
// instead of the job's abort question or the end of the run.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image_tiff.h"
#include "print/raster_test_support.h"
#include "process/image_store_fixture.h"
#include "store/image_desc.h"
#include "store/test_machine.h"
#include "viewer_run.h"

namespace {

namespace fs = std::filesystem;
using print_testing::Dots;
using print_testing::ReferenceDots;
using process_testing::Image;
using process_testing::RandomImage;

class LongJobsHeadless : public ::testing::Test {
 protected:
  LongJobsHeadless() { e2e::MakeViewerFolders(dir_.Path()); }

  fs::path Pics() const { return dir_.Path() / "pics"; }

  void WriteTiff(const std::string& name, const Image& image) {
    e2e::WriteImageTiff(Pics() / name, image);
  }

  // libtiff's reading of a saved file: the samples of every row, or an
  // empty image when the file is missing or unreadable.
  Image Saved(const std::string& dosName, int bits, int samples) {
    Image image{0, 0, bits, samples, {}};
    const fs::path path = e2e::FindByDosName(Pics(), dosName);
    TIFF* tif = path.empty() ? nullptr : TIFFOpen(path.c_str(), "r");
    if (!tif) {
      ADD_FAILURE() << dosName << " not written or not readable";
      return image;
    }
    uint32_t width = 0, height = 0;
    uint16_t photometric = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    std::vector<uint8_t> row(TIFFScanlineSize(tif));
    for (uint32_t y = 0; y < height; ++y) {
      EXPECT_EQ(TIFFReadScanline(tif, row.data(), y), 1);
      for (uint32_t x = 0; x < width * samples; ++x) {
        int v = bits == 8 ? row[x] : (row[x / 8] >> (7 - x % 8)) & 1;
        // Bilevel files read back as dots: 1 = black.
        if (bits == 1 && photometric == PHOTOMETRIC_MINISBLACK) v ^= 1;
        image.values.push_back(static_cast<uint8_t>(v));
      }
    }
    TIFFClose(tif);
    return image;
  }

  testing_support::TempDir dir_;
};

// Saves as an uncompressed Intel TIFF, then leaves the view loop and the
// program; exit 0 shows that the last Esc reached the view loop.
std::string SaveAndLeave(const std::string& name) {
  return "S{Enter}{Enter}" + name + "{Enter}UI{Esc}";
}

TEST_F(LongJobsHeadless, HalftoneRasterOfManyRowsCompletesAndTheSaveFollows) {
  // 1500 raster rows, each checked for an abort key while the rows go
  // into the store.
  const Image rgb = RandomImage(6, 1500, 8, 3, 21);
  WriteTiff("tall.tif", rgb);
  ASSERT_EQ(e2e::RunViewer(dir_.Path(), "tall.tif", "R6{Enter}" + SaveAndLeave("HALF.TIF")), 0);
  const Image half = Saved("HALF.TIF", 1, 1);
  ASSERT_EQ(half.width, 6);
  ASSERT_EQ(half.height, 1500);
  Dots dots;
  for (int32_t y = 0; y < half.height; ++y)
    dots.emplace_back(half.values.begin() + y * 6, half.values.begin() + (y + 1) * 6);
  EXPECT_EQ(dots, ReferenceDots({rgb, 2, store::Palette}, 6, 1500));
}

TEST_F(LongJobsHeadless, LoadingAnImageOfManyStripsIsNotTakenForAWait) {
  // The loader checks for Esc every 16 rows: 20000 rows give 1250 checks
  // before the first row is drawn, and before the program's first idle
  // call, while empty polls may still be taken as a wait: the check's own
  // channel work through DOS is what keeps it from looking like one.
  const Image grey = RandomImage(3, 20000, 8, 1, 22);
  WriteTiff("long.tif", grey);
  ASSERT_EQ(e2e::RunViewer(dir_.Path(), "long.tif", SaveAndLeave("COPY.TIF")), 0);
  EXPECT_EQ(Saved("COPY.TIF", 8, 1), grey);
}

TEST_F(LongJobsHeadless, ConversionOfManyRowsAndTheSaveAfterIt) {
  const Image rgb = RandomImage(4, 3000, 8, 3, 23);
  WriteTiff("tall.tif", rgb);
  ASSERT_EQ(e2e::RunViewer(dir_.Path(), "tall.tif", "G" + SaveAndLeave("GREY.TIF")), 0);
  Image want{4, 3000, 8, 1, {}};
  for (size_t i = 0; i < rgb.values.size(); i += 3)
    want.values.push_back(static_cast<uint8_t>(std::lround(0.299 * rgb.values[i]) +
                                               std::lround(0.587 * rgb.values[i + 1]) +
                                               std::lround(0.114 * rgb.values[i + 2])));
  EXPECT_EQ(Saved("GREY.TIF", 8, 1), want);
}

}  // namespace
