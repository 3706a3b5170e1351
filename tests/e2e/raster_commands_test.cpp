// The printer raster through the real quoll binary with no display: the
// print key with a PCL printer from the configuration writes a print file
// or pipes into a command through LPT1, and the independent PCL reader
// finds the image's dots in it; the halftone raster key makes a bitmap that
// is saved as TIFF and read back by libtiff.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tiffio.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "configured_home.h"
#include "image_tiff.h"
#include "print/pcl_decoder.h"
#include "print/print_test_support.h"
#include "print/raster_test_support.h"
#include "printer_configuration.h"
#include "process/image_store_fixture.h"
#include "store/image_desc.h"
#include "store/test_machine.h"

// Inside the printing tests' namespace: its PCL reader and reference rasters.
namespace print_testing {
namespace {

namespace fs = std::filesystem;
using process_testing::Image;
using process_testing::RandomImage;

class RasterFromTheShell : public ::testing::Test {
 protected:
  RasterFromTheShell() {
    for (const char* sub : {"pics", "tmp", "home"}) fs::create_directories(dir_.Path() / sub);
    testing_support::ConfigureHome(dir_.Path() / "home", "QUOLL_ADAPTER=vga");
  }
  fs::path Pics() const { return dir_.Path() / "pics"; }

  void WriteTiff(const std::string& name, const Image& image) {
    e2e::WriteImageTiff(Pics() / name, image);
  }

  // The printer on the port (0 = print file), A4.
  void Configure(uint8_t printer, uint8_t port) {
    testing_support::WritePrinterConfiguration(dir_.Path() / "home" / "quoll.cfg", printer, port);
  }

  int Run(const std::string& file, const std::string& keys, const std::string& env = "") {
    const std::string command =
        "cd '" + Pics().string() + "' && env QUOLL_DISPLAY=none QUOLL_ADAPTER=vga QUOLL_KEYS='" +
        keys + "' QUOLL_DRIVES='D=" + Pics().string() + "' QUOLL_HOME='" +
        (dir_.Path() / "home").string() + "' TMPDIR='" + (dir_.Path() / "tmp").string() + "' " +
        env + " '" QUOLL_BINARY "' /Q " + file + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  testing_support::TempDir dir_;
};

constexpr uint32_t kA4Dots300Wide = 2480, kA4Dots300High = 1240;  // 210 x 105 mm

TEST_F(RasterFromTheShell, LaserJetIntoThePrintFile) {
  const Image grey = RandomImage(40, 20, 8, 1, 1);
  WriteTiff("grey.tif", grey);
  Configure(6, 0);  // LaserJet IIP/III 300 dpi, print file
  // The print key and the menu item; Enter takes the stretch, width,
  // offsets, copies and the offered name D:\GREY.PRN.
  for (const char* print : {"D", "{Alt-D}d"}) {
    SCOPED_TRACE(print);
    fs::remove(Pics() / "grey.prn");
    ASSERT_EQ(
        Run("grey.tif", std::string(print) + "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Esc}"), 0);
    const PclStream s = DecodePcl(ReadFile((Pics() / "grey.prn").string()));
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.rasters.size(), 1u);
    EXPECT_EQ(s.rasters[0].resolution, 300);
    EXPECT_EQ(s.rasters[0].x, 0);
    EXPECT_EQ(s.rasters[0].y, 2721);  // 96 mm from the top
    EXPECT_EQ(PlaneDots(s.rasters[0], 0, kA4Dots300Wide),
              ReferenceDots({grey, 1, store::Palette}, kA4Dots300Wide, kA4Dots300High));
  }
}

TEST_F(RasterFromTheShell, ColourDeskJetThroughAPipe) {
  const Image rgb = RandomImage(30, 15, 8, 3, 2);
  WriteTiff("rgb.tif", rgb);
  Configure(13, 1);  // DeskJet 550C 300 dpi on LPT1
  const fs::path script = dir_.Path() / "receive.sh";
  const fs::path received = dir_.Path() / "received.pcl";
  std::ofstream(script) << "#!/bin/sh\ncat > \"$1\"\n";
  const std::string lpt1 = "QUOLL_LPT1=\"|sh " + script.string() + " " + received.string() + "\"";
  ASSERT_EQ(Run("rgb.tif", "D{Enter}{Enter}{Enter}{Enter}{Enter}{Esc}", lpt1), 0);
  const PclStream s = DecodePcl(ReadFile(received.string()));
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.rasters.size(), 1u);
  EXPECT_EQ(s.rasters[0].planes, 4);
  const std::vector<Dots> planes = ReferencePlanes(rgb, false, kA4Dots300Wide, kA4Dots300High, 4);
  for (size_t p = 0; p < 4; ++p)
    EXPECT_EQ(PlaneDots(s.rasters[0], p, kA4Dots300Wide), planes[p]) << "plane " << p;
}

// A bitmap as libtiff reads it: 1 = black.
Dots ReadBitmap(const fs::path& path) {
  Dots dots;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) {
    ADD_FAILURE() << path << " not written or not readable";
    return dots;
  }
  uint32_t width = 0, height = 0;
  uint16_t bits = 0, photometric = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  EXPECT_EQ(bits, 1);
  std::vector<uint8_t> row(TIFFScanlineSize(tif));
  for (uint32_t y = 0; y < height; ++y) {
    EXPECT_EQ(TIFFReadScanline(tif, row.data(), y), 1);
    std::vector<uint8_t> line;
    for (uint32_t x = 0; x < width; ++x) {
      const int bit = (row[x / 8] >> (7 - x % 8)) & 1;
      line.push_back(static_cast<uint8_t>(photometric == PHOTOMETRIC_MINISWHITE ? bit : !bit));
    }
    dots.push_back(std::move(line));
  }
  TIFFClose(tif);
  return dots;
}

TEST_F(RasterFromTheShell, HalftoneRasterSavedAsTiff) {
  const Image rgb = RandomImage(20, 12, 8, 3, 3);
  WriteTiff("rgb.tif", rgb);
  // The key and the menu item; width 0 is asked again, then 33 dots:
  // 33 x 12 / 20 = 19 rows.
  for (const char* raster : {"R", "{Alt-B}r"}) {
    SCOPED_TRACE(raster);
    fs::remove(Pics() / "half.tif");
    const std::string save = "S{Enter}{Enter}HALF.TIF{Enter}UI{Esc}";
    ASSERT_EQ(Run("rgb.tif", std::string(raster) + "0{Enter}33{Enter}" + save), 0);
    EXPECT_EQ(ReadBitmap(Pics() / "half.tif"), ReferenceDots({rgb, 2, store::Palette}, 33, 19));
  }
}

}  // namespace
}  // namespace print_testing
