// Files written by cjpeg, ImageMagick and Pillow, decoded by the JPEG
// reader and compared with libjpeg-turbo's own decoding (djpeg -dct int
// -nosmooth): the PSNR and mean absolute error of every file are printed,
// and files of quality 75 and more must reach 38 dB.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "formats/jpeg_reader.h"
#include "tiff_test_support.h"

namespace {

using tiff_testing::ReaderTest;

// An empty samples vector is the one sign of failure; callers look at nothing else.
struct Pnm {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> samples;
};

Pnm ReadPnm(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int max = 0;
  Pnm p;
  f >> magic >> p.width >> p.height >> max;
  // Formatted extraction stops before the single whitespace byte that ends the header. Taking
  // exactly one byte matters, as the first sample may itself have the value of a space or newline.
  f.get();
  p.channels = magic == "P6" ? 3 : 1;
  p.samples.resize(static_cast<size_t>(p.width) * p.height * p.channels);
  f.read(reinterpret_cast<char*>(p.samples.data()), static_cast<std::streamsize>(p.samples.size()));
  // A raster shorter than the header promises sets the stream's fail state, so a truncated
  // reference is dropped like one with another magic or depth.
  if (!f || max != 255 || (magic != "P5" && magic != "P6")) p.samples.clear();
  return p;
}

class JpegInterop : public ReaderTest {
 protected:
  void TearDown() override {
    // A test that stops between the header part and the data part leaves a decoder prepared, so it
    // is released before the base fixture goes.
    formats::ReleaseJpeg();
    ReaderTest::TearDown();
  }
  void MakeFixtures() {
    // A failed ASSERT leaves this helper but not the calling test, which then fails for lack of
    // files or on its file count.
    const std::string command = "/usr/bin/python3 " + std::string(QUOLL_SOURCE_DIR) +
                                "/tests/formats/make_jpeg_fixtures.py " + Host("").string();
    ASSERT_EQ(std::system(command.c_str()), 0)
        << command << " (needs libjpeg-turbo-progs, imagemagick, python3-pil)";
  }
  std::filesystem::path Host(const std::string& name) { return m_.Dir().Path() / "fx" / name; }

  bool Load(const std::string& name) {
    const std::string dos = DosName(Host(name));
    store::StoreInit();
    return formats::ReadJpegHeader(dos) && formats::ReadJpegImage(dos, channel_);
  }
};

TEST_F(JpegInterop, ThirdPartyFilesDecodeCloseToLibjpeg) {
  MakeFixtures();
  std::ifstream manifest(Host("manifest.txt"));
  std::string name, ref;
  int quality = 0, files = 0;
  // Larger than any PSNR computed below, so the first file of quality 75 or more replaces it.
  double worstHighQuality = 1e9;
  while (manifest >> name >> quality >> ref) {
    SCOPED_TRACE(name);
    const Pnm expected = ReadPnm(Host(ref));
    ASSERT_FALSE(expected.samples.empty()) << ref;
    ASSERT_TRUE(Load(name)) << store::LastErrorText;
    const auto& d = store::ImageDesc;
    ASSERT_EQ(d.Width, expected.width);
    ASSERT_EQ(d.Height, expected.height);
    ASSERT_EQ(d.SamplesPerPixel, expected.channels);
    EXPECT_EQ(d.Photometric, expected.channels == 1 ? 1 : 2);
    const std::vector<uint8_t> ours = StoreBytes();
    ASSERT_EQ(ours.size(), expected.samples.size());
    double squares = 0, absolute = 0;
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      // Both bytes are widened to int before subtracting, so 3 against 5 gives 2 and not a wrapped
      // value.
      const int diff = std::abs(int{ours[i]} - int{expected.samples[i]});
      squares += double(diff) * diff;
      absolute += diff;
      worst = std::max(worst, diff);
    }
    const double mse = squares / ours.size();
    // Equal images have no error to divide by and are given 99 dB. Otherwise a mean squared error
    // of 1 gives 48.13 dB, and the limit of 38 dB allows about 10.3.
    const double psnr = mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
    std::printf("%-24s q%-3d %4dx%-4d PSNR %6.2f dB  MAE %.3f  max %d\n", name.c_str(), quality,
                d.Width, d.Height, psnr, absolute / ours.size(), worst);
    if (quality >= 75) {
      EXPECT_GE(psnr, 38.0);
      worstHighQuality = std::min(worstHighQuality, psnr);
    } else {
      EXPECT_GE(psnr, 30.0);
    }
    ++files;
  }
  std::printf("%d files; lowest PSNR at quality 75 or more: %.2f dB\n", files, worstHighQuality);
  // A missing or short manifest would end the loop without a failure; this bound catches it.
  EXPECT_GT(files, 80);
}

// Restart intervals in blocks or in MCU rows change the stream, not the
// coefficients: the rows must be the same bytes as without them.
TEST_F(JpegInterop, RestartIntervalsDecodeAsWithout) {
  MakeFixtures();
  ASSERT_TRUE(Load("cj_norestart_blocks.jpg")) << store::LastErrorText;
  // A copy is needed because Load starts the store anew for the next file.
  const std::vector<uint8_t> plain = StoreBytes();
  for (const char* name : {"cj_restart_blocks.jpg", "cj_restart_rows.jpg"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Load(name)) << store::LastErrorText;
    EXPECT_EQ(StoreBytes(), plain);
  }
}

TEST_F(JpegInterop, UnsupportedCodingsAndWidthOver4000AreRefused) {
  MakeFixtures();
  std::ifstream list(Host("refused.txt"));
  std::string name;
  int files = 0;
  while (list >> name) {
    SCOPED_TRACE(name);
    store::StoreInit();
    EXPECT_FALSE(formats::ReadJpegHeader(DosName(Host(name))));
    // The refusal has to come from the header part, before a data part is tried, and must leave no
    // decoder behind.
    EXPECT_EQ(store::LastErrorText, "Fehler in JPEG-Datei oder falsches Format");
    EXPECT_FALSE(formats::JpegPrepared());
    ++files;
  }
  // An empty list would pass the loop unchecked, hence the exact count.
  EXPECT_EQ(files, 5);
}

}  // namespace
