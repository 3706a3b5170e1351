// The real quoll binary turning, mirroring, scaling, resampling and cutting
// a loaded TIFF from the view loop's keys and the "Transformieren" menu,
// then saving it: libtiff reads each file, and its pixels equal
// ImageMagick's result of the same operation on the source pixels. Oriented
// files are shown upright, and the leaving question follows ImageModified.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/tiff_test_support.h"
#include "process/filter_reference.h"
#include "process/image_store_fixture.h"
#include "store/test_machine.h"
#include "viewer_run.h"

namespace {

namespace fs = std::filesystem;
using process_testing::Image;
using process_testing::MagickReference;
using process_testing::PackRow;
using process_testing::RandomImage;

class TransformFromTheViewLoop : public ::testing::Test {
 protected:
  TransformFromTheViewLoop() {
    for (const char* sub : {"pics", "tmp", "home", "ref"})
      fs::create_directories(dir_.Path() / sub);
  }

  // Writes the image as an uncompressed TIFF; 4-bit images get a grey
  // ramp as their palette.
  void Write(const std::string& name, const Image& image,
             std::vector<std::pair<uint16_t, uint32_t>> extraShorts = {}) {
    std::vector<uint8_t> data;
    for (int32_t y = 0; y < image.height; ++y) {
      const auto row = PackRow(image, y);
      data.insert(data.end(), row.begin(), row.end());
    }
    const uint16_t photometric = image.samples == 3 ? 2 : image.bits == 4 ? 3 : 1;
    tiff_testing::TiffBuilder b;
    b.Image(image.width, image.height, image.bits, image.samples, photometric, data);
    if (image.bits == 4) {
      std::vector<uint32_t> map;
      for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 16; ++i) map.push_back(i * 4369u);
      b.Short(320, map);
    }
    b.Rational(282, 300, 1).Rational(283, 300, 1);
    for (auto [tag, value] : extraShorts) b.Short(tag, {value});
    const std::vector<uint8_t> bytes = b.Build();
    std::ofstream(dir_.Path() / "pics" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  int Run(const std::string& file, const std::string& keys) {
    return e2e::RunViewer(dir_.Path(), file, keys);
  }

  // The keys that save the image as an uncompressed Intel TIFF and leave.
  static std::string SaveAs(const std::string& name) {
    return "S{Enter}{Enter}" + name + "{Enter}UI{Esc}";
  }

  // The saved file's samples, read by libtiff; a bilevel image as 0/1 in
  // its source's sense (1 = white).
  fs::path Path(const std::string& name) const {
    return e2e::FindByDosName(dir_.Path() / "pics", name);
  }

  Image Saved(const std::string& name, int bits, int samples) {
    const fs::path path = Path(name);
    Image image{0, 0, bits, samples, {}};
    TIFF* tif = path.empty() ? nullptr : TIFFOpen(path.c_str(), "r");
    if (!tif) {
      ADD_FAILURE() << name << " not written or not readable";
      return image;
    }
    uint32_t width = 0, height = 0;
    uint16_t photometric = 1, orientation = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    EXPECT_EQ(orientation, 1) << name;
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    std::vector<uint8_t> row(TIFFScanlineSize(tif));
    for (uint32_t y = 0; y < height; ++y) {
      EXPECT_EQ(TIFFReadScanline(tif, row.data(), y), 1);
      for (uint32_t x = 0; x < width * samples; ++x) {
        int v = bits == 8 ? row[x]
                          : (row[x * bits / 8] >> (8 - bits - x * bits % 8)) & ((1 << bits) - 1);
        if (bits == 1 && photometric == PHOTOMETRIC_MINISWHITE) v ^= 1;
        image.values.push_back(static_cast<uint8_t>(v));
      }
    }
    TIFFClose(tif);
    return image;
  }

  testing_support::TempDir dir_;
  testing_support::TempDir refDir_;
};

TEST_F(TransformFromTheViewLoop, KeysAndMenuItemsTurnAndMirrorEveryLayout) {
  const Image bilevel = RandomImage(13, 9, 1, 1, 1);
  const Image nibbles = RandomImage(11, 6, 4, 1, 2);
  const Image grey = RandomImage(17, 8, 8, 1, 3);
  const Image rgb = RandomImage(9, 5, 8, 3, 4);
  Write("bw.tif", bilevel);
  Write("pal.tif", nibbles);
  Write("grey.tif", grey);
  Write("rgb.tif", rgb);
  struct Case {
    const char* file;
    const Image* source;
    const char* keys;
    const char* magick;
  };
  const Case cases[] = {
      {"bw.tif", &bilevel, "{Alt-F1}", "-rotate 90"},
      {"bw.tif", &bilevel, "{Alt-F4}", "-flop"},
      {"pal.tif", &nibbles, "{Alt-F2}", "-rotate 180"},
      {"pal.tif", &nibbles, "{Alt-F3}", "-rotate 270"},
      {"grey.tif", &grey, "{Alt-F5}", "-flip"},
      {"grey.tif", &grey, "{Alt-F1}{Alt-F1}{Alt-F3}", "-rotate 90"},
      {"rgb.tif", &rgb, "{Alt-F3}", "-rotate 270"},
      // The same commands chosen in the "Transformieren" pull-down by their
      // hot letters.
      {"rgb.tif", &rgb, "{Alt-T}9", "-rotate 90"},
      {"grey.tif", &grey, "{Alt-T}2", "-rotate 270"},
      {"pal.tif", &nibbles, "{Alt-T}1", "-rotate 180"},
      {"bw.tif", &bilevel, "{Alt-T}h", "-flop"},
      {"rgb.tif", &rgb, "{Alt-T}v", "-flip"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "OUT" + std::to_string(++n) + ".TIF";
    ASSERT_EQ(Run(c.file, std::string(c.keys) + SaveAs(name)), 0) << c.keys;
    EXPECT_EQ(Saved(name, c.source->bits, c.source->samples),
              MagickReference(*c.source, c.magick, refDir_))
        << c.file << " " << c.keys;
  }
}

TEST_F(TransformFromTheViewLoop, ACutFrameChosenWithTheCursorKeys) {
  const Image rgb = RandomImage(21, 11, 8, 3, 5);
  const Image bilevel = RandomImage(21, 11, 1, 1, 6);
  Write("rgb.tif", rgb);
  Write("bw.tif", bilevel);
  // A key closes the help; the first corner goes to the left and top edge
  // and three right, one down; the second corner to the right and bottom
  // edge and two left, one up.
  const std::string frame =
      "C {Home}{PgUp}{Right}{Right}{Right}{Down}{Enter}{End}{PgDn}{Left}{Left}{Up}{Enter}";
  ASSERT_EQ(Run("rgb.tif", frame + SaveAs("CUT1.TIF")), 0);
  EXPECT_EQ(Saved("CUT1.TIF", 8, 3), MagickReference(rgb, "-crop 16x9+3+1", refDir_));
  ASSERT_EQ(Run("bw.tif", frame + SaveAs("CUT2.TIF")), 0);
  EXPECT_EQ(Saved("CUT2.TIF", 1, 1), MagickReference(bilevel, "-crop 16x9+3+1", refDir_));
  // Esc in the second phase cancels: the image is unchanged, so leaving
  // asks nothing.
  EXPECT_EQ(Run("rgb.tif", "C {Enter}{Esc}{Esc}"), 0);
}

TEST_F(TransformFromTheViewLoop, TheCutWarnsAboutShiftWhileAMacroRecords) {
  Write("rgb.tif", RandomImage(21, 11, 8, 3, 5));
  // The first window after C: the help, or while recording the warning.
  ASSERT_EQ(Run("rgb.tif", "C{snap HELP.PNG} {Esc}{Esc}"), 0);
  ASSERT_EQ(Run("rgb.tif",
                "{Alt-R}{Enter}M.MAK{Enter}xC{snap WARN.PNG} {snap HELP2.PNG} {Esc}{Alt-R}{Esc}"),
            0);
  auto bytes = [&](const char* name) {
    std::ifstream f(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  ASSERT_FALSE(bytes("HELP.PNG").empty());
  EXPECT_NE(bytes("WARN.PNG"), bytes("HELP.PNG"));
  EXPECT_EQ(bytes("HELP2.PNG"), bytes("HELP.PNG"));
}

TEST_F(TransformFromTheViewLoop, ScaleAndResampleDialogs) {
  const Image grey = RandomImage(13, 7, 8, 1, 7);
  const Image nibbles = RandomImage(11, 6, 4, 1, 8);
  Write("grey.tif", grey);
  Write("pal.tif", nibbles);
  // Width 26; the height's default keeps the aspect (14); the resolutions
  // as they were.
  ASSERT_EQ(Run("grey.tif", "=26{Enter}{Enter}{Enter}{Enter}" + SaveAs("BIG.TIF")), 0);
  Image want{26, 14, 8, 1, {}};
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 26; ++x) want.values.push_back(grey.values[(y / 2) * 13 + x / 2]);
  EXPECT_EQ(Saved("BIG.TIF", 8, 1), want);

  // Resampling to 4 x 2 averages blocks.
  ASSERT_EQ(Run("grey.tif", "#4{Enter}2{Enter}{Enter}{Enter}" + SaveAs("SMALL.TIF")), 0);
  const Image small = Saved("SMALL.TIF", 8, 1);
  ASSERT_EQ(small.width, 4);
  ASSERT_EQ(small.height, 2);
  // Row 0 averages rows 0 to 4 (the first r with r * 2 >= 7), columns 0
  // to 3 (ceil(13 / 4) = 4) of them.
  int sum = 0;
  for (int y = 0; y <= 4; ++y)
    for (int x = 0; x < 4; ++x) sum += grey.values[y * 13 + x];
  EXPECT_EQ(small.values[0], sum / 20);

  // The same size with a new resolution: the vertical default keeps the
  // ratio of the two (300/300), the pixels stay.
  ASSERT_EQ(Run("grey.tif", "={Enter}{Enter}150{Enter}{Enter}" + SaveAs("RES.TIF")), 0);
  EXPECT_EQ(Saved("RES.TIF", 8, 1), grey);
  TIFF* tif = TIFFOpen(Path("RES.TIF").c_str(), "r");
  ASSERT_NE(tif, nullptr);
  float x = 0, y = 0;
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x);
  TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y);
  EXPECT_EQ(x, 150.0f);
  EXPECT_EQ(y, 150.0f);
  TIFFClose(tif);

  // A palette image: the hint and a key, nothing changed, so Esc leaves at
  // once (a question would wait for a key the script does not have).
  EXPECT_EQ(Run("pal.tif", "# {Esc}"), 0);
  // Esc in the width field cancels.
  EXPECT_EQ(Run("grey.tif", "={Esc}{Esc}"), 0);
  // A changed image asks before leaving; "N" leaves without saving.
  EXPECT_EQ(Run("grey.tif", "{Alt-F4}{Esc}N"), 0);
  EXPECT_EQ(Run("grey.tif", "{Alt-F4}{Esc}"), 3);
}

TEST_F(TransformFromTheViewLoop, OrientedFilesAreShownUpright) {
  const Image grey = RandomImage(7, 4, 8, 1, 9);
  const char* upright[] = {"",           "",           "-flop",       "-rotate 180", "-flip",
                           "-transpose", "-rotate 90", "-transverse", "-rotate 270"};
  for (int o = 2; o <= 8; ++o) {
    const std::string file = "o" + std::to_string(o) + ".tif";
    Write(file, grey, {{274, static_cast<uint32_t>(o)}});
    // Bringing it upright is no change of the user's: Esc asks nothing.
    const std::string name = "UP" + std::to_string(o) + ".TIF";
    ASSERT_EQ(Run(file, SaveAs(name)), 0) << o;
    EXPECT_EQ(Saved(name, 8, 1), MagickReference(grey, upright[o], refDir_)) << o;
    EXPECT_EQ(Run(file, "{Esc}"), 0) << o;
  }
}

TEST_F(TransformFromTheViewLoop, FiltersFromTheirKeysAndMenuItem) {
  const Image grey = RandomImage(15, 9, 8, 1, 10);
  const Image rgb = RandomImage(11, 7, 8, 3, 11);
  const Image nibbles = RandomImage(11, 6, 4, 1, 12);
  Write("grey.tif", grey);
  Write("rgb.tif", rgb);
  Write("pal.tif", nibbles);
  // "S" picks "<S>chärfen" in the menu, "P" the emboss; the mean asks for
  // its matrix (4 after a refused 9), the smoothing also for its threshold.
  ASSERT_EQ(Run("grey.tif", "LS" + SaveAs("SHARP.TIF")), 0);
  EXPECT_EQ(Saved("SHARP.TIF", 8, 1), process_testing::Convolved(grey, 0));
  ASSERT_EQ(Run("rgb.tif", "MP" + SaveAs("EMBOSS.TIF")), 0);
  EXPECT_EQ(Saved("EMBOSS.TIF", 8, 3), process_testing::Convolved(rgb, 6));
  ASSERT_EQ(Run("rgb.tif", "LM9{Enter}4{Enter}" + SaveAs("MEAN.TIF")), 0);
  EXPECT_EQ(Saved("MEAN.TIF", 8, 3), process_testing::Meaned(rgb, 4));
  ASSERT_EQ(Run("grey.tif", "{Alt-B}lG3{Enter}30{Enter}" + SaveAs("SMOOTH.TIF")), 0);
  EXPECT_EQ(Saved("SMOOTH.TIF", 8, 1), process_testing::Smoothed(grey, 3, 30));
  // A palette image gets the refusal and a key; it stays unchanged, so Esc
  // leaves at once.
  EXPECT_EQ(Run("pal.tif", "L {Esc}"), 0);
  // Esc in the matrix field ends with "Abbruch" and a key.
  EXPECT_EQ(Run("grey.tif", "LM{Esc} {Esc}"), 0);
}

TEST_F(TransformFromTheViewLoop, ConversionsOfEveryLayout) {
  const Image bilevel = RandomImage(13, 9, 1, 1, 13);
  const Image nibbles = RandomImage(11, 6, 4, 1, 14);
  const Image grey = RandomImage(17, 8, 8, 1, 15);
  const Image rgb = RandomImage(9, 5, 8, 3, 16);
  Write("bw.tif", bilevel);
  Write("pal.tif", nibbles);
  Write("grey.tif", grey);
  Write("rgb.tif", rgb);

  ASSERT_EQ(Run("rgb.tif", "G" + SaveAs("TOGREY.TIF")), 0);
  Image want{9, 5, 8, 1, {}};
  for (size_t i = 0; i < rgb.values.size(); i += 3)
    want.values.push_back(static_cast<uint8_t>(std::lround(0.299 * rgb.values[i]) +
                                               std::lround(0.587 * rgb.values[i + 1]) +
                                               std::lround(0.114 * rgb.values[i + 2])));
  EXPECT_EQ(Saved("TOGREY.TIF", 8, 1), want);

  // The 4-bit palette is the grey ramp i * 17.
  ASSERT_EQ(Run("pal.tif", "W" + SaveAs("TRUE.TIF")), 0);
  want = {11, 6, 8, 3, {}};
  for (uint8_t v : nibbles.values)
    want.values.insert(want.values.end(), 3, static_cast<uint8_t>(v * 17));
  EXPECT_EQ(Saved("TRUE.TIF", 8, 3), want);

  ASSERT_EQ(Run("bw.tif", "I" + SaveAs("INV.TIF")), 0);
  want = bilevel;
  for (auto& v : want.values) v ^= 1;
  EXPECT_EQ(Saved("INV.TIF", 1, 1), want);

  ASSERT_EQ(Run("grey.tif", "Z3{Enter}" + SaveAs("LSB.TIF")), 0);
  want = grey;
  for (auto& v : want.values) v &= 0xF8;
  EXPECT_EQ(Saved("LSB.TIF", 8, 1), want);

  // Halftone cells of 4 x 4: 13 x 9 becomes 3 x 2.
  ASSERT_EQ(Run("bw.tif", "G4{Enter}" + SaveAs("CELLS.TIF")), 0);
  const Image cells = Saved("CELLS.TIF", 8, 1);
  ASSERT_EQ(cells.width, 3);
  ASSERT_EQ(cells.height, 2);
  int count = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) count += Image(bilevel).At(x, y);
  // Set bits are white in this BlackIsZero source: the grey is their share.
  EXPECT_EQ(cells.values[0], count * 255 / 16);

  // Palette entry 5 becomes pure red.
  ASSERT_EQ(Run("pal.tif", "{Ctrl-P}5{Enter}255{Enter}0{Enter}0{Enter}" + SaveAs("EDIT.TIF")), 0);
  TIFF* tif = TIFFOpen(Path("EDIT.TIF").c_str(), "r");
  ASSERT_NE(tif, nullptr);
  uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
  ASSERT_EQ(TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b), 1);
  EXPECT_EQ(r[5] >> 8, 255);
  EXPECT_EQ(g[5] >> 8, 0);
  EXPECT_EQ(b[5] >> 8, 0);
  EXPECT_EQ(r[6] >> 8, 6 * 17);
  TIFFClose(tif);
  // Grey images are grey already: the hint, a key, no change.
  EXPECT_EQ(Run("grey.tif", "G {Esc}"), 0);
}

}  // namespace
