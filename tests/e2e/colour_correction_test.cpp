// The real quoll binary correcting grey and palette images from the view's
// keys and saving them as TIFF: libtiff reads pixels (grey) or a colour map
// (palette) that follow the correction's formula computed here, the
// old/new toggle and the refusals leave the image as loaded, and "I"
// mirrors a grey image through its curve.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "configured_home.h"
#include "host/png.h"
#include "store/test_machine.h"

namespace {

namespace fs = std::filesystem;

struct Tiff {
  uint16_t photometric = 0, bits = 0, samples = 1;
  std::vector<uint8_t> pixels;             // one byte per sample
  std::vector<uint16_t> red, green, blue;  // the colour map, if any
};

class CorrectionFromTheViewLoop : public ::testing::Test {
 protected:
  CorrectionFromTheViewLoop() {
    for (const char* sub : {"pics", "tmp", "home"}) fs::create_directories(dir_.Path() / sub);
    testing_support::ConfigureHome(dir_.Path() / "home", "QUOLL_ADAPTER=vga");
  }

  void Make(const std::string& options, const std::string& name) {
    const std::string make = "convert " + options + " -compress none '" +
                             (dir_.Path() / "pics" / name).string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0)
        << "ImageMagick's convert is missing (Debian package imagemagick)";
  }

  int Run(const std::string& file, const std::string& keys) {
    const fs::path pics = dir_.Path() / "pics";
    const std::string command =
        "cd '" + pics.string() + "' && env QUOLL_DISPLAY=none QUOLL_ADAPTER=vga QUOLL_KEYS='" +
        keys + "' QUOLL_DRIVES='D=" + pics.string() + ";E=" + (dir_.Path() / "tmp").string() +
        "' QUOLL_HOME='" + (dir_.Path() / "home").string() + "' TMPDIR='" +
        (dir_.Path() / "tmp").string() + "' '" QUOLL_BINARY "' /Q " + file + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Saved as uncompressed Intel-order TIFF under `name`, then left.
  static std::string SaveAs(const std::string& name) {
    return "S{Enter}{Enter}" + name + "{Enter}UI{Esc}";
  }

  Tiff Read(const std::string& name) {
    Tiff t;
    fs::path file;
    for (const auto& e : fs::directory_iterator(dir_.Path() / "pics")) {
      std::string n = e.path().filename().string();
      std::transform(n.begin(), n.end(), n.begin(), ::toupper);
      if (n == name) file = e.path();
    }
    if (file.empty()) {
      ADD_FAILURE() << name << " not written";
      return t;
    }
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    if (!tif) return t;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &t.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t.samples);
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) {
      const size_t n = size_t{1} << t.bits;
      t.red.assign(r, r + n), t.green.assign(g, g + n), t.blue.assign(b, b + n);
    }
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
    for (uint32_t y = 0; y < h; ++y) {
      if (TIFFReadScanline(tif, row.data(), y) != 1) break;
      for (uint32_t x = 0; x < w * t.samples; ++x)
        t.pixels.push_back(t.bits == 8 ? row[x] : (row[x / 2] >> (x % 2 ? 0 : 4)) & 15);
    }
    TIFFClose(tif);
    return t;
  }

  testing_support::TempDir dir_;
};

// The channel table of a brightness and contrast (no gamma).
int Linear(int i, int contrast, int brightness) {
  const int v = contrast == 256
                    ? i + brightness
                    : static_cast<int>(std::floor((i - 128) * contrast / 256.0)) + 128 + brightness;
  return std::clamp(v, 0, 255);
}

TEST_F(CorrectionFromTheViewLoop, GreyKeysFollowTheFormulaWhenSaved) {
  Make("-size 64x48 gradient:black-white -rotate 90 -depth 8 -type Grayscale", "grey.tif");
  const Tiff source = Read("GREY.TIF");
  ASSERT_EQ(source.pixels.size(), 64u * 48);
  struct Case {
    const char* keys;
    std::function<int(int)> curve;
  } cases[] = {
      {"+++", [](int v) { return Linear(v, 256, 12); }},
      {"**-", [](int v) { return Linear(v, 272, -4); }},  // steps of 8
      {"/", [](int v) { return Linear(v, 248, 0); }},
      {"+++.", [](int v) { return v; }},                    // toggled back to none
      {"+++..", [](int v) { return Linear(v, 256, 12); }},  // and forth again
      {"{F6}{F6}{F7}",
       [](int v) { return std::clamp(v, 8, 251); }},  // black point up, white point down
      {">",
       [](int v) {
         return static_cast<int>(std::nearbyint(255 * std::pow(v / 255.0, double(1.1f))));
       }},
      {"++{F9} ", [](int v) { return v; }},  // a chrominance is refused and resets
      {"I", [](int v) { return std::min(255, 256 - v); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::string name = "OUT" + std::to_string(++n) + ".TIF";
    ASSERT_EQ(Run("grey.tif", std::string(c.keys) + SaveAs(name)), 0);
    const Tiff saved = Read(name);
    ASSERT_EQ(saved.pixels.size(), source.pixels.size());
    EXPECT_EQ(saved.photometric, source.photometric);
    int wrong = 0;
    for (size_t i = 0; i < source.pixels.size(); ++i)
      wrong += saved.pixels[i] != c.curve(source.pixels[i]);
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(CorrectionFromTheViewLoop, PaletteImagesSaveTheCorrectedColourMapAndTheirPixels) {
  Make("rose: -resize 60x40! -colors 16 -depth 4 -type Palette", "pal.tif");
  const Tiff source = Read("PAL.TIF");
  ASSERT_EQ(source.photometric, PHOTOMETRIC_PALETTE);
  ASSERT_FALSE(source.red.empty());
  struct Case {
    const char* keys;
    int mask, contrast, brightness;
  } cases[] = {
      {"+s++", 7, 256, 12},     // the first step asks for the channel
      {"*r*", 1, 272, 0},       // red alone
      {"-{Esc}+c", 6, 256, 4},  // Esc in the channel menu cancels the step
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::string name = "PAL" + std::to_string(++n) + ".TIF";
    ASSERT_EQ(Run("pal.tif", std::string(c.keys) + SaveAs(name)), 0);
    const Tiff saved = Read(name);
    EXPECT_EQ(saved.pixels, source.pixels);
    ASSERT_EQ(saved.red.size(), source.red.size());
    const std::vector<uint16_t>* maps[3][2] = {
        {&source.red, &saved.red}, {&source.green, &saved.green}, {&source.blue, &saved.blue}};
    for (int ch = 0; ch < 3; ++ch)
      for (size_t i = 0; i < saved.red.size(); ++i) {
        const int before = (*maps[ch][0])[i] >> 8;
        const int want = c.mask >> ch & 1 ? Linear(before, c.contrast, c.brightness) : before;
        EXPECT_EQ((*maps[ch][1])[i] >> 8, want) << "channel " << ch << " entry " << i;
      }
  }
}

// A conversion takes the colours the correction shows, once: a correction
// left pending after it would be applied a second time when saving.
TEST_F(CorrectionFromTheViewLoop, ConversionsTakeThePendingCorrectionAlong) {
  Make("-size 64x48 gradient:black-white -depth 8 -type Grayscale", "grey.tif");
  const Tiff grey = Read("GREY.TIF");
  ASSERT_EQ(Run("grey.tif", "+++W" + SaveAs("TRUE.TIF")), 0);
  const Tiff rgb = Read("TRUE.TIF");
  ASSERT_EQ(rgb.samples, 3);
  ASSERT_EQ(rgb.pixels.size(), grey.pixels.size() * 3);
  int wrong = 0;
  for (size_t i = 0; i < rgb.pixels.size(); ++i)
    wrong += rgb.pixels[i] != std::min(255, grey.pixels[i / 3] + 12);
  EXPECT_EQ(wrong, 0);

  Make("rose: -resize 60x40! -colors 16 -depth 4 -type Palette", "pal.tif");
  const Tiff palette = Read("PAL.TIF");
  ASSERT_EQ(Run("pal.tif", "-s-G" + SaveAs("GREYED.TIF")), 0);
  const Tiff greyed = Read("GREYED.TIF");
  ASSERT_EQ(greyed.pixels.size(), palette.pixels.size());
  wrong = 0;
  for (size_t i = 0; i < greyed.pixels.size(); ++i) {
    const size_t e = palette.pixels[i];
    auto darker = [](uint16_t c) { return std::max(0, (c >> 8) - 8); };
    const double y = 0.299 * darker(palette.red[e]) + 0.587 * darker(palette.green[e]) +
                     0.114 * darker(palette.blue[e]);
    wrong += greyed.pixels[i] != std::lround(y);
  }
  EXPECT_EQ(wrong, 0);
}

// The screen shows each step at once through the palette loaded into the
// DAC, and the toggle shows the image as loaded again.
TEST_F(CorrectionFromTheViewLoop, TheScreenFollowsEachStep) {
  Make("-size 64x48 'xc:gray(100)' -depth 8 -type Grayscale", "flat.tif");
  auto snap = [&](const char* name) { return "{snap " + (dir_.Path() / name).string() + "}"; };
  ASSERT_EQ(Run("flat.tif", snap("a.png") + "+++++" + snap("b.png") + "." + snap("c.png") + "." +
                                snap("d.png") + SaveAs("FLAT2.TIF")),
            0);
  auto centre = [&](const char* name) {
    machine::Frame f;
    EXPECT_TRUE(host::ReadPng((dir_.Path() / name).string(), f)) << name;
    return f.pixels.empty() ? 0u : f.pixels[f.pixels.size() / 2 + f.width / 2] & 0xFF;
  };
  const uint32_t loaded = centre("a.png"), corrected = centre("b.png");
  // Through the 6-bit DAC: 100 and 120 come out within a step of 4.
  EXPECT_NEAR(static_cast<int>(loaded), 100, 4);
  EXPECT_NEAR(static_cast<int>(corrected), 120, 4);
  EXPECT_EQ(centre("c.png"), loaded);
  EXPECT_EQ(centre("d.png"), corrected);

  // "I": the image mirrored through its curve, and the black surround
  // (drawn with the entry nearest to black, which turned white) becomes
  // white with it.
  ASSERT_EQ(Run("flat.tif", "I" + snap("i.png") + SaveAs("FLAT3.TIF")), 0);
  machine::Frame f;
  ASSERT_TRUE(host::ReadPng((dir_.Path() / "i.png").string(), f));
  EXPECT_NEAR(static_cast<int>(f.pixels[f.pixels.size() / 2 + f.width / 2] & 0xFF), 156, 4);
  EXPECT_EQ(f.pixels[0] & 0xFFFFFF, 0xFFFFFFu);
}

// A correction left unapplied on one image (leaving it without saving)
// does not follow into the next image's save.
TEST_F(CorrectionFromTheViewLoop, EachImageStartsWithoutACorrection) {
  Make("-size 64x48 'xc:gray(100)' -depth 8 -type Grayscale", "flat.tif");
  Make("-size 64x48 'xc:gray(60)' -depth 8 -type Grayscale", "dark.tif");
  std::ofstream(dir_.Path() / "pics" / "list.lst") << "FLAT.TIF\r\nDARK.TIF\r\n";
  ASSERT_EQ(Run("@list.lst", "+++{Esc}N" + SaveAs("DARK2.TIF")), 0);
  const Tiff saved = Read("DARK2.TIF");
  ASSERT_FALSE(saved.pixels.empty());
  EXPECT_EQ(saved.pixels.front(), 60);
  EXPECT_EQ(saved.pixels.back(), 60);
}

TEST_F(CorrectionFromTheViewLoop, BilevelImagesRefuseTheSteps) {
  Make("-size 40x30 pattern:checkerboard -threshold 50% -type Bilevel", "bits.tif");
  // Each refusal waits for a key and leaves the image unchanged, so Esc
  // leaves at once (a changed image would ask whether to save, and the
  // script would run out of keys).
  for (const char* keys : {"+ {Esc}", "{F9} {Esc}", "< {Esc}"}) {
    SCOPED_TRACE(keys);
    EXPECT_EQ(Run("bits.tif", keys), 0);
  }
}

}  // namespace
