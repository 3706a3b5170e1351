// The real quoll binary correcting a photo (ImageMagick's rose, enlarged)
// in the "Farbkorrektur" dialog: steps applied with Enter are in the saved
// TIFF exactly as the correction formula gives them; a correction saved as
// .QCC and loaded in a new run gives the same pixels; Esc leaves the image
// as it was; a key the dialog does not know shows the help window (the one
// "T" shows in the view), "~" does nothing; grey images save and load their
// correction from the view.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/png.h"
#include "store/test_machine.h"
#include "viewer_run.h"

namespace {

namespace fs = std::filesystem;

// Larger than 320 x 200, so the viewer takes a 640 x 480 mode.
constexpr int kWidth = 320, kHeight = 240;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// One channel's correction and its table, written out from the formula.
struct Channel {
  int contrast = 256, brightness = 0, min = 0, max = 255;
  float gamma = 1.0f;
};

std::array<int, 256> Table(const Channel& c) {
  std::array<int, 256> t;
  for (int i = 0; i < 256; ++i) {
    const int v = c.contrast == 256 ? i + c.brightness
                                    : static_cast<int>(std::floor((i - 128) * c.contrast / 256.0)) +
                                          128 + c.brightness;
    t[i] = std::clamp(v, c.min, c.max);
  }
  if (c.gamma != 1.0f) {
    const int a = t[0], b = t[255];
    for (int& v : t)
      if (v != a)
        v = a + static_cast<int>(std::nearbyint(
                    (b - a) * std::exp(double(c.gamma) * std::log(double(v - a) / (b - a)))));
  }
  return t;
}

// The chrominance f on a pixel, with the luminance weights of all three
// channels.
Rgb Chroma(Rgb p, int f) {
  if (f == 256) return p;
  const auto luma = [](int v, long double w) { return static_cast<int>(std::nearbyintl(v * w)); };
  const int y = luma(p.r, 0.3L) + luma(p.g, 0.59L) + luma(p.b, 0.11L);
  const int grey = static_cast<int>(std::floor(y * (256 - f) / 256.0));
  const auto one = [&](int c) {
    return std::clamp(static_cast<int>(std::floor(c * f / 256.0)) + grey, 0, 255);
  };
  return {one(p.r), one(p.g), one(p.b)};
}

class CorrectionDialogRun : public ::testing::Test {
 protected:
  CorrectionDialogRun() { e2e::MakeViewerFolders(dir_.Path()); }

  void SetUp() override {
    const fs::path photo = dir_.Path() / "pics" / "photo.tif";
    ASSERT_TRUE(e2e::WriteRosePhoto(photo, kWidth, kHeight)) << e2e::kNoConvert;
    source_ = ReadRgb(photo);
    ASSERT_EQ(source_.size(), static_cast<size_t>(kWidth) * kHeight);
  }

  int Run(const std::string& keys) {
    return e2e::RunViewer(dir_.Path(), "photo.tif", keys, "vesa");
  }

  // The keys that save the image as an uncompressed TIFF named name.
  static std::string SaveAs(const std::string& name) {
    return "S{Enter}{Enter}" + name + "{Enter}UI";
  }

  // A file in the picture folder, whatever case the drive gave its name.
  fs::path Saved(const std::string& name) const {
    return e2e::FindByDosName(dir_.Path() / "pics", name);
  }

  std::string Snap(const std::string& name) const {
    return "{snap " + (dir_.Path() / "tmp" / name).string() + "}";
  }
  machine::Frame Frame(const std::string& name) const {
    machine::Frame f;
    EXPECT_TRUE(host::ReadPng((dir_.Path() / "tmp" / name).string(), f)) << name;
    return f;
  }

  static std::vector<Rgb> ReadRgb(const fs::path& file) {
    std::vector<Rgb> pixels;
    if (file.empty()) return pixels;
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    if (!tif) return pixels;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> rgba(static_cast<size_t>(w) * h);
    if (TIFFReadRGBAImageOriented(tif, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) {
      for (uint32_t p : rgba)
        pixels.push_back({int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p))});
    }
    TIFFClose(tif);
    return pixels;
  }

  testing_support::TempDir dir_;
  std::vector<Rgb> source_;
};

// "+" opens the dialog, "s" chooses all channels ("Gesamt") in the channel
// menu; then two steps brighter, one more contrast, gamma up, chrominance up.
constexpr const char* kOpenAllChannels = "+s";
constexpr const char* kSteps = "++*>{F10}";

TEST_F(CorrectionDialogRun, EnterAppliesTheStepsAsTheFormulaGivesThem) {
  ASSERT_EQ(Run(std::string(kOpenAllChannels) + kSteps + "{Enter}" + SaveAs("OUT.TIF") + "{Esc}"),
            0);
  const std::vector<Rgb> result = ReadRgb(Saved("OUT.TIF"));
  ASSERT_EQ(result.size(), source_.size());
  // Brightness 8, contrast 256 + 8, gamma 1.1, chrominance 256 + 16.
  const std::array<int, 256> t = Table({264, 8, 0, 255, 1.0f * 1.1f});
  size_t wrong = 0;
  for (size_t i = 0; i < source_.size(); ++i) {
    const Rgb s = source_[i];
    const Rgb expected = Chroma({t[s.r], t[s.g], t[s.b]}, 272);
    if (!(result[i] == expected) && wrong++ < 5)
      ADD_FAILURE() << "pixel " << i << ": " << result[i].r << "," << result[i].g << ","
                    << result[i].b << " for " << expected.r << "," << expected.g << ","
                    << expected.b;
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_NE(result, source_);
}

TEST_F(CorrectionDialogRun, ACorrectionFileLoadedInANewRunGivesTheSamePixels) {
  // Saved from the dialog under the name it proposes, then applied.
  ASSERT_EQ(Run(std::string(kOpenAllChannels) + kSteps + "{F6}{F7}{Ctrl-S}{Enter}{Enter}{Enter}" +
                SaveAs("FIRST.TIF") + "{Esc}"),
            0);
  const fs::path qcc = Saved("PHOTO.QCC");
  ASSERT_FALSE(qcc.empty()) << "no correction file written";
  EXPECT_EQ(fs::file_size(qcc), 813u);
  const std::vector<Rgb> first = ReadRgb(Saved("FIRST.TIF"));
  ASSERT_EQ(first.size(), source_.size());
  EXPECT_NE(first, source_);

  // Loaded in the view (Ctrl-L, the proposed name), then applied in the
  // dialog; and loaded inside the dialog.
  ASSERT_EQ(Run("{Ctrl-L}{Enter}{Enter}" + std::string(kOpenAllChannels) + "{Enter}" +
                SaveAs("VIEW.TIF") + "{Esc}"),
            0);
  EXPECT_EQ(ReadRgb(Saved("VIEW.TIF")), first);
  ASSERT_EQ(Run(std::string(kOpenAllChannels) + "{Ctrl-L}{Enter}{Enter}{Enter}" +
                SaveAs("DIALOG.TIF") + "{Esc}"),
            0);
  EXPECT_EQ(ReadRgb(Saved("DIALOG.TIF")), first);
}

TEST_F(CorrectionDialogRun, GreyImagesSaveAndLoadTheirCorrectionFromTheView) {
  // The view's Ctrl-S and Ctrl-L on a grey image: the correction saved
  // after two steps, loaded in a new run and saved with the image, gives
  // the image the steps gave.
  const std::string make =
      "convert -size 64x48 gradient:black-white -depth 8 -type Grayscale "
      "-compress none '" +
      (dir_.Path() / "pics" / "grey.tif").string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0) << e2e::kNoConvert;
  ASSERT_EQ(e2e::RunViewer(dir_.Path(), "grey.tif",
                           "+*{Ctrl-S}{Enter}{Enter}" + SaveAs("STEPS.TIF") + "{Esc}"),
            0);
  ASSERT_FALSE(Saved("GREY.QCC").empty());
  ASSERT_EQ(e2e::RunViewer(dir_.Path(), "grey.tif",
                           "{Ctrl-L}{Enter}{Enter}" + SaveAs("LOADED.TIF") + "{Esc}"),
            0);
  const std::vector<Rgb> steps = ReadRgb(Saved("STEPS.TIF"));
  ASSERT_EQ(steps.size(), 64u * 48);
  EXPECT_NE(steps, ReadRgb(Saved("GREY.TIF")));
  EXPECT_EQ(ReadRgb(Saved("LOADED.TIF")), steps);
}

TEST_F(CorrectionDialogRun, EscLeavesTheImageUnchanged) {
  // The image stays unchanged: leaving it asks nothing, and what is saved
  // is the source.
  ASSERT_EQ(Run(std::string(kOpenAllChannels) + kSteps + "{Esc}" + SaveAs("SAME.TIF") + "{Esc}"),
            0);
  EXPECT_EQ(ReadRgb(Saved("SAME.TIF")), source_);
  ASSERT_EQ(Run(std::string(kOpenAllChannels) + kSteps + "{Esc}{Esc}"), 0);
}

TEST_F(CorrectionDialogRun, AnUnknownKeyShowsTheHelpWindowAndTildeNothing) {
  ASSERT_EQ(Run(std::string(kOpenAllChannels) + "~" + Snap("dialog.png") + "x" + Snap("help.png") +
                "y" + Snap("after.png") + "{Esc}{Esc}"),
            0);
  const machine::Frame dialog = Frame("dialog.png"), help = Frame("help.png"),
                       after = Frame("after.png");
  ASSERT_EQ(dialog.width, 640);
  // Title bars are filled with (96, 128, 192): the help window adds its own.
  const auto titleRows = [](const machine::Frame& f) {
    int rows = 0;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x)
        if (f.pixels[static_cast<size_t>(y) * f.width + x] == 0x6080C0u) {
          ++rows;
          break;
        }
    return rows;
  };
  EXPECT_GT(titleRows(dialog), 0);
  EXPECT_GT(titleRows(help), titleRows(dialog));
  EXPECT_EQ(after.pixels, dialog.pixels);

  // "T" in the view shows the same window: its middle is the same.
  ASSERT_EQ(Run("T" + Snap("view.png") + "q{Esc}"), 0);
  const machine::Frame view = Frame("view.png");
  ASSERT_EQ(view.width, help.width);
  int differ = 0;
  for (int y = help.height / 2 - 100; y < help.height / 2 + 100; ++y)
    for (int x = help.width / 2 - 100; x < help.width / 2 + 100; ++x)
      differ += view.pixels[static_cast<size_t>(y) * view.width + x] !=
                help.pixels[static_cast<size_t>(y) * help.width + x];
  EXPECT_EQ(differ, 0);
  EXPECT_NE(view.pixels, help.pixels) << "the windows stand over different screens";
}

}  // namespace
