// PCX and BMP files written by ImageMagick, netpbm and Pillow (and a few by
// hand for variants no tool writes) read pixel for pixel and palette entry
// for palette entry as an independent decoder reads them.
#include <cstdlib>
#include <sstream>

#include "formats/bmp_reader.h"
#include "formats/pcx_reader.h"
#include "pcx_bmp_support.h"
#include "tiff_test_support.h"

namespace {

using tiff_testing::ReaderTest;

// One line of the generated manifest: the file, the size it must read as, and the decoder behind
// its reference pixels, which is only used in the failure trace.
struct Fixture {
  std::string name;
  int width = 0, height = 0;
  std::string decoder;
};

class PcxBmpInterop : public ReaderTest {
 protected:
  // Runs the Python script, then parses its manifest. The exit status is checked with EXPECT
  // because ASSERT cannot be used in a function that returns a value, so after a failure the
  // callers still run.
  std::vector<Fixture> MakeFixtures() {
    const std::string command = "/usr/bin/python3 " + std::string(QUOLL_SOURCE_DIR) +
                                "/tests/formats/make_pcx_bmp_fixtures.py " + Dir().string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream manifest(Dir() / "manifest.txt");
    std::vector<Fixture> list;
    // Reused for every line. Extraction stops at the end or at the first malformed line, so names
    // must not contain spaces.
    Fixture f;
    while (manifest >> f.name >> f.width >> f.height >> f.decoder) list.push_back(f);
    return list;
  }
  std::filesystem::path Dir() { return m_.Dir().Path() / "fx"; }
};

TEST_F(PcxBmpInterop, EveryThirdPartyFileReadsAsItsDecoderShowsIt) {
  const auto fixtures = MakeFixtures();
  // Without this floor an empty or cut-off manifest would let the loop below pass having compared
  // nothing.
  ASSERT_GE(fixtures.size(), 40u);
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name + " (decoded by " + f.decoder + ")");
    store::StoreInit();
    ASSERT_TRUE(pcx_bmp_testing::ReadImageFile(DosName(Dir() / f.name), channel_))
        << store::LastErrorText;
    const auto& d = store::ImageDesc;
    ASSERT_EQ(d.Width, f.width);
    ASSERT_EQ(d.Height, f.height);
    const std::vector<uint8_t> rows = StoreBytes();
    ASSERT_EQ(rows.size(), static_cast<size_t>(d.Height) * d.BytesPerRow);

    const std::vector<uint8_t> want = pcx_bmp_testing::ReadHost(Dir() / (f.name + ".rgb"));
    const std::vector<uint8_t> got = pcx_bmp_testing::ExpandToRgb(rows);
    ASSERT_EQ(got.size(), want.size());
    // The size check above keeps mismatch from running past the end of want. The result is a byte
    // offset, three per pixel: byte 7 is the green of pixel 2. Equal buffers give got.size().
    const size_t diff = std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
    EXPECT_EQ(diff, got.size()) << "first difference at pixel " << diff / 3;

    // Where Pillow reads a palette image, the indices and the colours of the
    // table are the file's too.
    const auto idx = Dir() / (f.name + ".idx");
    // Only files with an .idx beside them get this check, and RGB rows hold no indices to compare.
    if (std::filesystem::exists(idx) && d.SamplesPerPixel == 1) {
      EXPECT_EQ(pcx_bmp_testing::Indices(rows), pcx_bmp_testing::ReadHost(idx));
      const std::vector<uint8_t> pal = pcx_bmp_testing::ReadHost(Dir() / (f.name + ".pal"));
      // Compares no more entries than both sides have: with 768 bytes in .pal and MaxSampleValue
      // 15, that is min(256, 16) = 16.
      const size_t entries = std::min<size_t>(pal.size() / 3, size_t{d.MaxSampleValue} + 1);
      for (size_t i = 0; i < entries; ++i) {
        const store::Rgb& c = store::Palette[i];
        ASSERT_EQ((std::vector<uint8_t>{c.r, c.g, c.b}),
                  (std::vector<uint8_t>(pal.begin() + 3 * i, pal.begin() + 3 * i + 3)))
            << "palette entry " << i;
      }
    }
  }
}

// What each kind of file becomes in ImageDesc.
TEST_F(PcxBmpInterop, FilesAreDescribedByTheirLayout) {
  // The list is not needed here, only the files on disk.
  MakeFixtures();
  struct Expect {
    const char* name;
    uint16_t bits, samples, photometric, compression;
  };
  // The values are TIFF codes: photometric 1 is grey rising from black, 2 RGB, 3 palette;
  // compression 1 is none, 32773 run-length. Planar PCX files count as one sample of the combined
  // depth.
  const Expect cases[] = {
      {"nb_planar16.pcx", 4, 1, 3, 32773}, {"nb_packed16.pcx", 4, 1, 3, 32773},
      {"nb_planar4.pcx", 2, 1, 3, 32773},  {"nb_planar8.pcx", 4, 1, 3, 32773},
      {"nb_24bit.pcx", 8, 3, 2, 32773},    {"pil_1.pcx", 1, 1, 1, 32773},
      {"pil_ramp.pcx", 8, 1, 1, 32773},    {"pil_p200.pcx", 8, 1, 3, 32773},
      {"im3_rle.bmp", 8, 1, 3, 32773},     {"nb_4.bmp", 4, 1, 3, 1},
      {"pil_grey.bmp", 8, 1, 1, 1},        {"pil_1.bmp", 1, 1, 1, 1},
      {"hand_topdown24.bmp", 8, 3, 2, 1},  {"im_v5_rgb.bmp", 8, 3, 2, 1},
  };
  for (const Expect& e : cases) {
    SCOPED_TRACE(e.name);
    const std::string dos = DosName(Dir() / e.name);
    const bool pcx = std::string_view(e.name).ends_with(".pcx");
    ASSERT_TRUE(pcx ? formats::ReadPcxHeader(dos) : formats::ReadBmpHeader(dos))
        << store::LastErrorText;
    const auto& d = store::ImageDesc;
    EXPECT_EQ(d.BitsPerSample, e.bits);
    EXPECT_EQ(d.SamplesPerPixel, e.samples);
    EXPECT_EQ(d.Photometric, e.photometric);
    EXPECT_EQ(d.Compression, e.compression);
    // Rows are packed and rounded up to whole bytes, without the file's own line padding: 5 pixels
    // of 4 bits give (20 + 7) / 8 = 3.
    EXPECT_EQ(d.BytesPerRow, (d.Width * e.bits * e.samples + 7) / 8);
  }
}

}  // namespace
