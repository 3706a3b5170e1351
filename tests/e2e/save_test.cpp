// The real quoll binary saving a loaded TIFF (grey, bilevel, RGB) through the save dialog ("S"
// in the view loop) with every compression the image allows and both byte
// orders; libtiff reads each result back with the loaded pixels. Saves as
// PCX and BMP open in Pillow, saves as GIF in giflib, with the loaded pixels.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/giflib_peer.h"
#include "formats/tiff_test_support.h"
#include "store/test_machine.h"
#include "viewer_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 61, kHeight = 37;

int WarningCount = 0;
void CountWarning(const char*, const char*, va_list) { ++WarningCount; }

class SaveFromTheViewLoop : public ::testing::Test {
 protected:
  SaveFromTheViewLoop() {
    e2e::MakeViewerFolders(dir_.Path());
    // Grey levels and a bilevel pattern that differ along both axes, so a
    // lost row, a shifted row or a swapped byte shows.
    grey_.resize(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        grey_[static_cast<size_t>(y) * kWidth + x] = static_cast<uint8_t>((x * 7 + y * 13) ^ y);
    const int rowBytes = (kWidth + 7) / 8;
    bilevel_.assign(static_cast<size_t>(rowBytes) * kHeight, 0);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if ((x / 3 + y / 2) % 3 == 0 || x == y)
          bilevel_[static_cast<size_t>(y) * rowBytes + x / 8] |=
              static_cast<uint8_t>(0x80 >> (x % 8));
    rgb_.resize(grey_.size() * 3);
    for (size_t i = 0; i < rgb_.size(); ++i) rgb_[i] = static_cast<uint8_t>(i * 5 + i / 183);
    Write("grey.tif", 8, 1, 1, grey_);
    Write("bw.tif", 1, 1, 0, bilevel_);
    Write("rgb.tif", 8, 3, 2, rgb_);
  }

  void Write(const std::string& name, int bits, int samples, int photometric,
             const std::vector<uint8_t>& px) {
    tiff_testing::TiffBuilder b;
    b.Image(kWidth, kHeight, bits, samples, photometric, px);
    const std::vector<uint8_t> bytes = b.Build();
    std::ofstream(dir_.Path() / "pics" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  int Run(const std::string& file, const std::string& keys) {
    return e2e::RunViewer(dir_.Path(), file, keys);
  }

  // The saved file, whatever case the drive gave its name.
  fs::path Saved(const std::string& name) const {
    return e2e::FindByDosName(dir_.Path() / "pics", name);
  }

  testing_support::TempDir dir_;
  std::vector<uint8_t> grey_, bilevel_, rgb_;
};

struct SaveCase {
  const char* source;
  const char* keys;  // compression, strip size, differencing, byte order
  uint16_t compression;
  uint16_t predictor;
  bool motorola;
};

TEST_F(SaveFromTheViewLoop, EveryCompressionAndByteOrderReadsBackInLibtiff) {
  const SaveCase cases[] = {
      {"grey.tif", "UI", COMPRESSION_NONE, 1, false},
      {"grey.tif", "UM", COMPRESSION_NONE, 1, true},
      {"grey.tif", "PI", COMPRESSION_PACKBITS, 1, false},
      {"grey.tif", "PM", COMPRESSION_PACKBITS, 1, true},
      {"grey.tif", "L8JI", COMPRESSION_LZW, 2, false},
      {"grey.tif", "L8JM", COMPRESSION_LZW, 2, true},
      {"grey.tif", "L3NM", COMPRESSION_LZW, 1, true},
      {"bw.tif", "UM", COMPRESSION_NONE, 1, true},
      {"bw.tif", "PI", COMPRESSION_PACKBITS, 1, false},
      {"bw.tif", "3I", COMPRESSION_CCITTFAX3, 1, false},
      {"bw.tif", "3M", COMPRESSION_CCITTFAX3, 1, true},
      {"bw.tif", "4I", COMPRESSION_CCITTFAX4, 1, false},
      {"bw.tif", "4M", COMPRESSION_CCITTFAX4, 1, true},
      {"rgb.tif", "UM", COMPRESSION_NONE, 1, true},
      {"rgb.tif", "PI", COMPRESSION_PACKBITS, 1, false},
      {"rgb.tif", "L8JM", COMPRESSION_LZW, 2, true},
      {"rgb.tif", "L1NI", COMPRESSION_LZW, 1, false},
  };
  TIFFSetWarningHandler(CountWarning);
  int n = 0;
  for (const SaveCase& c : cases) {
    const std::string name = "OUT" + std::to_string(++n) + ".TIF";
    const bool bilevel = std::string(c.source) == "bw.tif";
    const bool rgb = std::string(c.source) == "rgb.tif";
    const int samples = rgb ? 3 : 1;
    // A packbits choice on 8-bit samples shows the compatibility warning
    // first, which a key closes.
    std::string keys = c.keys;
    if (!bilevel && keys[0] == 'P') keys.insert(1, " ");
    // Format TIFF (preselected), the image's directory kept, a new name.
    ASSERT_EQ(Run(c.source, "S{Enter}{Enter}" + name + "{Enter}" + keys + "{Esc}"), 0) << name;
    const fs::path saved = Saved(name);
    ASSERT_FALSE(saved.empty()) << name << " (" << c.keys << ") not written";

    std::ifstream in(saved, std::ios::binary);
    char header[2] = {};
    in.read(header, 2);
    EXPECT_EQ(std::string(header, 2), c.motorola ? "MM" : "II") << name;

    WarningCount = 0;
    TIFF* tif = TIFFOpen(saved.c_str(), "r");
    ASSERT_NE(tif, nullptr) << name;
    uint16_t compression = 0, predictor = 1, bits = 0;
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    EXPECT_EQ(compression, c.compression) << name;
    if (compression == COMPRESSION_LZW) {
      TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &predictor);
      EXPECT_EQ(predictor, c.predictor) << name;
    }
    ASSERT_EQ(width, static_cast<uint32_t>(kWidth)) << name;
    ASSERT_EQ(height, static_cast<uint32_t>(kHeight)) << name;
    ASSERT_EQ(bits, bilevel ? 1 : 8) << name;

    // The pixels as the source shows them, in whichever photometric
    // interpretation the file was written.
    uint16_t photometric = 0;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    const size_t rowBytes = bilevel ? (kWidth + 7) / 8 : kWidth * samples;
    std::vector<uint8_t> row(TIFFScanlineSize(tif));
    int wrong = 0;
    for (uint32_t y = 0; y < height; ++y) {
      ASSERT_EQ(TIFFReadScanline(tif, row.data(), y), 1) << name << " row " << y;
      const uint8_t* want = (bilevel ? bilevel_ : rgb ? rgb_ : grey_).data() + y * rowBytes;
      for (int x = 0; x < kWidth * samples; ++x) {
        int got, expect;
        if (bilevel) {
          // Compared as black or white: the source is WhiteIsZero.
          got = (row[x / 8] >> (7 - x % 8)) & 1;
          if (photometric != PHOTOMETRIC_MINISWHITE) got ^= 1;
          expect = (want[x / 8] >> (7 - x % 8)) & 1;
        } else {
          got = row[x];
          expect = want[x];
        }
        if (got != expect) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << name << " (" << c.keys << ")";
    TIFFClose(tif);
    EXPECT_EQ(WarningCount, 0) << name;
  }
}

TEST_F(SaveFromTheViewLoop, AnExistingFileIsReplacedOnlyWhenConfirmed) {
  // The name of the source itself: "N" leaves it, then Esc on the name ends.
  const auto before = fs::file_size(dir_.Path() / "pics" / "grey.tif");
  ASSERT_EQ(Run("grey.tif", "S{Enter}{Enter}GREY.TIF{Enter}N{Esc}{Esc}"), 0);
  EXPECT_EQ(fs::file_size(dir_.Path() / "pics" / "grey.tif"), before);
  // "J" replaces it with an LZW file of the same pixels.
  ASSERT_EQ(Run("grey.tif", "S{Enter}{Enter}GREY.TIF{Enter}JL1NI{Esc}"), 0);
  TIFF* tif = TIFFOpen((dir_.Path() / "pics" / "grey.tif").c_str(), "r");
  ASSERT_NE(tif, nullptr);
  uint16_t compression = 0;
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  EXPECT_EQ(compression, COMPRESSION_LZW);
  std::vector<uint8_t> row(kWidth);
  for (int y = 0; y < kHeight; ++y) ASSERT_EQ(TIFFReadScanline(tif, row.data(), y), 1);
  EXPECT_TRUE(std::equal(row.begin(), row.end(), grey_.end() - kWidth));
  TIFFClose(tif);
}

TEST_F(SaveFromTheViewLoop, GifSavesOfPaletteGreyAndBilevelImagesReadBackInGiflib) {
  // A 16-colour GIF from ImageMagick is loaded, shown and saved again.
  const fs::path pics = dir_.Path() / "pics";
  ASSERT_EQ(std::system(("cd '" + pics.string() +
                         "' && /usr/bin/convert -seed 3 -size 61x37 plasma:fractal -colors 16 "
                         "pal.gif")
                            .c_str()),
            0)
      << "ImageMagick (Debian package imagemagick) is missing";
  const gif_testing::PeerImage source = gif_testing::GiflibDecode((pics / "pal.gif").string());
  ASSERT_TRUE(source.ok);
  std::vector<uint8_t> greyTable, bilevelIndices;
  for (int i = 0; i < 256; ++i) greyTable.insert(greyTable.end(), 3, static_cast<uint8_t>(i));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      bilevelIndices.push_back(
          (bilevel_[static_cast<size_t>(y) * ((kWidth + 7) / 8) + x / 8] >> (7 - x % 8)) & 1);
  struct Case {
    const char* source;
    std::vector<uint8_t> indices, table;
  };
  const Case cases[] = {
      {"pal.gif", source.indices, source.table},
      {"grey.tif", grey_, greyTable},
      // WhiteIsZero: index 0 is white, index 1 the reader's black.
      {"bw.tif", bilevelIndices, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "OUT" + std::to_string(++n) + ".GIF";
    // GIF, the image's directory kept, a new name.
    ASSERT_EQ(Run(c.source, "SG{Enter}" + name + "{Enter}{Esc}"), 0) << name;
    const fs::path saved = Saved(name);
    ASSERT_FALSE(saved.empty()) << c.source << " not saved as GIF";
    const gif_testing::PeerImage got = gif_testing::GiflibDecode(saved.string());
    ASSERT_TRUE(got.ok) << name;
    EXPECT_EQ(got.width, kWidth);
    EXPECT_EQ(got.height, kHeight);
    EXPECT_EQ(got.indices, c.indices) << c.source;
    if (!c.table.empty()) {
      EXPECT_EQ(got.table, c.table) << c.source;
    } else {
      ASSERT_EQ(got.table.size(), 6u);
      EXPECT_EQ(got.table[0], 255);
      EXPECT_LT(got.table[3], 8);
    }
  }
}

TEST_F(SaveFromTheViewLoop, PcxAndBmpOpenInPillowWithTheLoadedPixels) {
  int n = 0;
  for (const char* source : {"grey.tif", "bw.tif", "rgb.tif"}) {
    for (const char* format : {"P", "B"}) {
      const std::string base = "PB" + std::to_string(++n);
      const std::string name = base + (format[0] == 'P' ? ".PCX" : ".BMP");
      SCOPED_TRACE(std::string(source) + " as " + name);
      // The format's key, the directory kept, a name without extension.
      ASSERT_EQ(Run(source, std::string("S") + format + "{Enter}" + base + "{Enter}{Esc}"), 0);
      const fs::path saved = Saved(name);
      ASSERT_FALSE(saved.empty()) << name << " not written";
      const fs::path rgbOut = dir_.Path() / "tmp" / (base + ".rgb");
      const std::string command = "/usr/bin/python3 '" QUOLL_SOURCE_DIR
                                  "/tests/formats/peer_decode.py' pillow '" +
                                  saved.string() + "' '" + rgbOut.string() + "' >/dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      std::ifstream in(rgbOut, std::ios::binary);
      const std::vector<uint8_t> got{std::istreambuf_iterator<char>(in), {}};
      std::vector<uint8_t> want;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const size_t i = static_cast<size_t>(y) * kWidth + x;
          if (std::string(source) == "rgb.tif") {
            want.insert(want.end(), {rgb_[3 * i], rgb_[3 * i + 1], rgb_[3 * i + 2]});
          } else if (std::string(source) == "grey.tif") {
            want.insert(want.end(), {grey_[i], grey_[i], grey_[i]});
          } else {
            // WhiteIsZero: a set bit is black.
            const int rowBytes = (kWidth + 7) / 8;
            const bool set =
                (bilevel_[static_cast<size_t>(y) * rowBytes + x / 8] >> (7 - x % 8)) & 1;
            const uint8_t v = set ? 0 : 255;
            want.insert(want.end(), {v, v, v});
          }
        }
      }
      EXPECT_EQ(got, want);
    }
  }
}

TEST_F(SaveFromTheViewLoop, SavedPcxAndBmpFilesLoadAgainWithTheirPixels) {
  // Grey and RGB saved as PCX and BMP, each loaded by the viewer and saved
  // from there as an uncompressed TIFF that libtiff reads.
  int n = 0;
  for (const char* source : {"grey.tif", "rgb.tif"}) {
    for (const char* format : {"P", "B"}) {
      const std::string base = "LB" + std::to_string(++n);
      const std::string name = base + (format[0] == 'P' ? ".PCX" : ".BMP");
      SCOPED_TRACE(std::string(source) + " through " + name);
      ASSERT_EQ(Run(source, std::string("S") + format + "{Enter}" + base + "{Enter}{Esc}"), 0);
      ASSERT_FALSE(Saved(name).empty());
      ASSERT_EQ(Run(name, "S{Enter}{Enter}" + base + "{Enter}UI{Esc}"), 0);
      const fs::path tiff = Saved(base + ".TIF");
      ASSERT_FALSE(tiff.empty());
      TIFF* tif = TIFFOpen(tiff.c_str(), "r");
      ASSERT_NE(tif, nullptr);
      const bool rgb = std::string(source) == "rgb.tif";
      const std::vector<uint8_t>& want = rgb ? rgb_ : grey_;
      const size_t rowBytes = static_cast<size_t>(kWidth) * (rgb ? 3 : 1);
      std::vector<uint8_t> row(TIFFScanlineSize(tif));
      ASSERT_EQ(row.size(), rowBytes);
      for (uint32_t y = 0; y < kHeight; ++y) {
        ASSERT_EQ(TIFFReadScanline(tif, row.data(), y), 1);
        EXPECT_TRUE(std::equal(row.begin(), row.end(), want.begin() + y * rowBytes)) << y;
      }
      TIFFClose(tif);
    }
  }
}

TEST_F(SaveFromTheViewLoop, ATwoBitImageIsNotSavedAsBmp) {
  // 2 bits a pixel: the writer refuses in the error box, which a key
  // closes; no file is made.
  std::vector<uint8_t> twoBit(static_cast<size_t>((kWidth * 2 + 7) / 8) * kHeight);
  for (size_t i = 0; i < twoBit.size(); ++i) twoBit[i] = static_cast<uint8_t>(i * 29);
  Write("two.tif", 2, 1, 1, twoBit);
  ASSERT_EQ(Run("two.tif", "SB{Enter}TWO{Enter} {Esc}"), 0);
  EXPECT_TRUE(Saved("TWO.BMP").empty());
  // As PCX it is written.
  ASSERT_EQ(Run("two.tif", "SP{Enter}TWO{Enter}{Esc}"), 0);
  EXPECT_FALSE(Saved("TWO.PCX").empty());
}

TEST_F(SaveFromTheViewLoop, TextsOfTheSourceSurviveASaveAsTiff) {
  // libtiff keeps texts of up to three characters inside their entries; in
  // a black image the bytes such a text would name as an offset are zeros.
  const fs::path pics = dir_.Path() / "pics";
  ASSERT_EQ(std::system(("cd '" + pics.string() +
                         "' && /usr/bin/convert -size 300x200 xc:black -depth 8 -compress none "
                         "texts.tif && /usr/bin/tiffset -s 315 ab texts.tif && /usr/bin/tiffset "
                         "-s 270 'Ein Bild, lang beschrieben' texts.tif")
                            .c_str()),
            0)
      << "needs the Debian packages imagemagick and libtiff-tools";
  ASSERT_EQ(Run("texts.tif", "S{Enter}{Enter}OUT.TIF{Enter}UI{Esc}"), 0);
  const fs::path saved = Saved("OUT.TIF");
  ASSERT_FALSE(saved.empty());
  TIFF* tif = TIFFOpen(saved.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  auto text = [tif](ttag_t tag) {
    const char* t = nullptr;
    return TIFFGetField(tif, tag, &t) == 1 && t ? std::string(t) : "(none)";
  };
  EXPECT_EQ(text(TIFFTAG_ARTIST), "ab");
  EXPECT_EQ(text(TIFFTAG_IMAGEDESCRIPTION), "Ein Bild, lang beschrieben");
  // The loading flow names the program as the file's software.
  EXPECT_EQ(text(TIFFTAG_SOFTWARE), "QUOLL Pro 5.49");
  TIFFClose(tif);
}

}  // namespace
