// The real quoll binary loading JPEG files by their host names (".jpeg"
// and ".jfif" reach the program as ".JPG" and ".JFF") and saving them as uncompressed TIFF
// through the save dialog; libtiff reads the result, which must be
// libjpeg-turbo's own decoding of the file within the decoder's precision.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "configured_home.h"
#include "store/test_machine.h"

namespace {

namespace fs = std::filesystem;

// A test calls Make, then Run, then SavedAgainstLibjpeg: the three share the folder pics/, where
// Make leaves the JPEG and expected.pnm and the program saves its TIFF.
class JpegFromTheCommandLine : public ::testing::Test {
 protected:
  JpegFromTheCommandLine() {
    for (const char* sub : {"pics", "tmp", "home"}) fs::create_directories(dir_.Path() / sub);
    testing_support::ConfigureHome(dir_.Path() / "home", "QUOLL_ADAPTER=vga");
  }
  fs::path Pics() const { return dir_.Path() / "pics"; }

  // A file by cjpeg and libjpeg-turbo's decoding of it (PPM or PGM).
  void Make(const std::string& name, const std::string& options) {
    // The fixed seed makes the noise repeatable. 61 x 37 is no multiple of 8 either way (7 * 8 + 5
    // and 4 * 8 + 5), so the right and bottom blocks are only partly used. -nosmooth makes djpeg
    // repeat the subsampled colour values instead of interpolating them.
    const std::string p = Pics().string() + "/";
    const std::string command = "/usr/bin/convert -seed 4 rose: -resize 61x37! +noise Gaussian " +
                                p + "src.ppm && /usr/bin/cjpeg " + options + " -outfile '" + p +
                                name + "' " + p + "src.ppm && /usr/bin/djpeg -dct int -nosmooth '" +
                                p + name + "' > " + p + "expected.pnm";
    ASSERT_EQ(std::system(command.c_str()), 0)
        << command << " (needs imagemagick and libjpeg-turbo-progs)";
  }

  int Run(const std::string& file, const std::string& keys) {
    const std::string command =
        "cd '" + Pics().string() + "' && env QUOLL_DISPLAY=none QUOLL_ADAPTER=vga QUOLL_KEYS='" +
        keys + "' QUOLL_DRIVES='D=" + Pics().string() + ";E=" + (dir_.Path() / "tmp").string() +
        "' QUOLL_HOME='" + (dir_.Path() / "home").string() + "' TMPDIR='" +
        (dir_.Path() / "tmp").string() + "' '" QUOLL_BINARY "' /Q '" + file + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // A shell that did not exit normally gives -1, which the caller's comparison with 0 rejects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The PSNR of the saved TIFF's pixels against djpeg's.
  double SavedAgainstLibjpeg(const std::string& saved, int samples) {
    std::ifstream pnm(Pics() / "expected.pnm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, max = 0;
    pnm >> magic >> width >> height >> max;
    // The extraction of max stops before the single whitespace byte that ends the header; without
    // this get() every sample would be compared one byte off.
    pnm.get();
    std::vector<uint8_t> expected(static_cast<size_t>(width) * height * samples);
    pnm.read(reinterpret_cast<char*>(expected.data()),
             static_cast<std::streamsize>(expected.size()));
    EXPECT_EQ(magic, samples == 3 ? "P6" : "P5");

    TIFF* tif = TIFFOpen((Pics() / saved).c_str(), "r");
    EXPECT_NE(tif, nullptr) << saved << " not written";
    // ASSERT_NE needs a void function, so a missing file returns 0 dB, below the caller's limit.
    if (tif == nullptr) return 0;
    uint32_t w = 0, h = 0;
    uint16_t spp = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    EXPECT_EQ(w, static_cast<uint32_t>(width));
    EXPECT_EQ(h, static_cast<uint32_t>(height));
    EXPECT_EQ(spp, samples);
    double squares = 0;
    std::vector<uint8_t> row(TIFFScanlineSize(tif));
    // With a different width the rows cannot be compared and the loop is skipped; the sum then
    // stays 0, but the width check above has already failed the test.
    for (uint32_t y = 0; y < h && w == static_cast<uint32_t>(width); ++y) {
      EXPECT_EQ(TIFFReadScanline(tif, row.data(), y), 1);
      for (size_t i = 0; i < static_cast<size_t>(width) * samples; ++i) {
        const double d = double(row[i]) - expected[y * width * samples + i];
        squares += d * d;
      }
    }
    TIFFClose(tif);
    const double mse = squares / expected.size();
    // Identical pixels would divide by zero, so 99 stands for a perfect match. A mean squared
    // error of 1 gives about 48.1 dB; the test's limit of 40 dB allows about 6.5.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
  }

  testing_support::TempDir dir_;
};

TEST_F(JpegFromTheCommandLine, ColourAndGreyFilesLoadAndSaveAsLibjpegDecodesThem) {
  struct Case {
    const char* file;
    const char* options;
    int samples;
  };
  // Colour halved both ways, colour halved horizontally with restart markers, and a single grey
  // component, which djpeg writes as P5.
  for (const Case c : {Case{"holiday photo.jpeg", "-quality 90 -sample 2x2", 3},
                       Case{"scan.jfif", "-quality 85 -sample 2x1 -restart 1", 3},
                       Case{"grey.jpg", "-quality 95 -grayscale", 1}}) {
    SCOPED_TRACE(c.file);
    Make(c.file, c.options);
    ASSERT_EQ(Run(c.file, "S{Enter}{Enter}OUT.TIF{Enter}UI{Esc}"), 0);
    EXPECT_GE(SavedAgainstLibjpeg("out.tif", c.samples), 40.0);
    // Otherwise a later case that saved nothing could be judged by this case's file.
    fs::remove(Pics() / "out.tif");
  }
}

}  // namespace
