// Printing through the real quoll binary with no display: a column-graphics
// print on LPT1 piped into a script that stores what it receives, a batch
// print of an image list into print files, and a printer port with nothing
// attached, whose status question comes back until it is answered. Every
// stream is decoded and compared dot by dot with the image's raster.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/tiff_test_support.h"
#include "print/band_decoder.h"
#include "print/print_test_support.h"
#include "print/raster_test_support.h"
#include "printer_configuration.h"
#include "process/image_store_fixture.h"
#include "store/test_machine.h"

namespace {

namespace fs = std::filesystem;
using process_testing::Image;

constexpr uint8_t kStylus180 = 17, kLqLo = 15;
constexpr uint8_t kPortFile = 0, kPortLpt1 = 1;

class PrintFromTheShell : public ::testing::Test {
 protected:
  PrintFromTheShell() {
    fs::create_directories(Pics());
    fs::create_directories(dir_.Path() / "home");
  }
  fs::path Pics() const { return dir_.Path() / "pics"; }

  // The printer on the port, A4.
  void Configure(uint8_t printer, uint8_t port) {
    testing_support::WritePrinterConfiguration(dir_.Path() / "home" / "quoll.cfg", printer, port);
  }
  // A grey TIFF whose black is zero.
  void WriteGrey(const std::string& name, const Image& image) {
    tiff_testing::TiffBuilder b;
    b.Image(image.width, image.height, 8, 1, 1, image.values);
    const std::vector<uint8_t> bytes = b.Build();
    std::ofstream(Pics() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // /Q: no logo; /P prints each image with the dialog's defaults.
  int Run(const std::string& arguments, const std::string& keys, const std::string& env = "") {
    const std::string command = "cd '" + Pics().string() + "' && env " + env +
                                " QUOLL_DISPLAY=none QUOLL_ADAPTER=vga " + "QUOLL_KEYS='" + keys +
                                "' QUOLL_DRIVES='D=" + Pics().string() + "' QUOLL_HOME='" +
                                (dir_.Path() / "home").string() + "' '" QUOLL_BINARY "' /Q " +
                                arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The dots the printer makes of `stream` must be the image's raster at
  // the dialog's default place: the printable width of A4, centred.
  static void ExpectPage(const std::string& stream, const Image& image, band_testing::Language lang,
                         int hDpi, int vDpi, int vUnits, int pages = 1) {
    const double heightMm = 210.0 * image.height / image.width;
    const auto width = static_cast<uint32_t>(std::lround(hDpi * 210 / 25.4));
    const auto height = static_cast<uint32_t>(std::lround(vDpi * heightMm / 25.4));
    const int64_t feed = std::lround(vUnits * (297 - (297 + heightMm) / 2) / 25.4);
    const int64_t top = std::lround(static_cast<double>(feed) * vDpi / vUnits);
    const auto dots = print_testing::ReferenceDots({image, 1, store::Palette}, width, height);
    std::set<std::pair<int64_t, int64_t>> want;
    for (uint32_t j = 0; j < height; ++j)
      for (uint32_t k = 0; k < width; ++k)
        if (dots[j][k]) want.insert({k, top + j});
    const band_testing::Decoded out = band_testing::BandDecoder(lang, hDpi, vDpi).Decode(stream);
    ASSERT_EQ(out.error, "");
    ASSERT_EQ(out.formFeeds, pages);
    EXPECT_EQ(out.pages[0], want);
    EXPECT_LE(out.worstOffGrid, 0.34);
  }

  // The dialog's fields: stretch factor, width, X and Y offsets, copies.
  static constexpr const char* kDefaults = "{Enter}{Enter}{Enter}{Enter}{Enter}";
  testing_support::TempDir dir_;
};

TEST_F(PrintFromTheShell, ColumnGraphicsThroughAPipeIntoAScript) {
  const Image image = process_testing::RandomImage(100, 50, 8, 1, 11);
  WriteGrey("pic.tif", image);
  Configure(kStylus180, kPortLpt1);
  const fs::path script = dir_.Path() / "receive.sh", received = dir_.Path() / "lpt1.bin";
  std::ofstream(script) << "#!/bin/sh\ncat > \"$1\"\n";
  ASSERT_EQ(Run("/P pic.tif", kDefaults,
                "QUOLL_LPT1='|sh " + script.string() + " " + received.string() + "'"),
            0);
  ExpectPage(print_testing::ReadFile(received.string()), image, band_testing::Language::kEscP2, 180,
             180, 180);
}

TEST_F(PrintFromTheShell, ABatchPrintOfAnImageListWritesOnePrintFileEach) {
  const Image a = process_testing::RandomImage(60, 40, 8, 1, 1);
  const Image b = process_testing::RandomImage(40, 30, 8, 1, 2);
  WriteGrey("a.tif", a);
  WriteGrey("b.tif", b);
  std::ofstream(Pics() / "list.lst") << "a.tif\r\nb.tif\r\n";
  Configure(kLqLo, kPortFile);
  // The fields and the print file's name (its default) for each image.
  const std::string keys = std::string(kDefaults) + "{Enter}" + kDefaults + "{Enter}";
  ASSERT_EQ(Run("/P @list.lst", keys), 0);
  ExpectPage(print_testing::ReadFile((Pics() / "a.prn").string()), a, band_testing::Language::kEscP,
             120, 60, 180);
  ExpectPage(print_testing::ReadFile((Pics() / "b.prn").string()), b, band_testing::Language::kEscP,
             120, 60, 180);
}

TEST_F(PrintFromTheShell, APortWithNothingAttachedAsksUntilTheJobIsGivenUp) {
  WriteGrey("pic.tif", process_testing::RandomImage(20, 20, 8, 1, 3));
  Configure(kLqLo, kPortLpt1);
  // "n" looks at the printer again and asks again: the script runs out
  // (exit code 3) while the question waits.
  EXPECT_EQ(Run("/P pic.tif", std::string(kDefaults) + "n"), 3);
  // "j" gives the job up; its message waits for one key, and the run ends.
  EXPECT_EQ(Run("/P pic.tif", std::string(kDefaults) + "nj "), 0);
  EXPECT_EQ(Run("/P pic.tif", std::string(kDefaults) + "j"), 3);
}

}  // namespace
