// The Targa reader: hand-made files for the size test, the row orders, the
// 16-bit conversion and the refusals; files from ImageMagick, netpbm and
// Pillow read with the pixels Pillow decodes.
#include "formats/targa_reader.h"

#include <cstdlib>

#include "fuzz_seeds.h"
#include "gif_test_support.h"
#include "machine/cp437.h"
#include "tiff_test_support.h"

namespace {

namespace fs = std::filesystem;
using tiff_testing::ReaderTest;
using tiff_testing::Recorder;

// The header fields a test may set, in file order. The defaults describe an uncompressed 24-bit
// true-colour file without id or colour map, bottom row first, so a test names only what differs;
// width and height start at 0 and have to be set.
struct TargaSpec {
  uint8_t idLength = 0, mapType = 0, imageType = 2;
  uint16_t mapFirst = 0, mapLength = 0;
  uint8_t mapBits = 0;
  uint16_t width = 0, height = 0;
  uint8_t depth = 24, descriptor = 0;
};

// Lays out an 18-byte header, the id, the colour map and the pixels without a gap. Nothing checks
// that map and pixels have the sizes the header promises, so tests can make files that are too
// long or too short just by passing such vectors.
std::vector<uint8_t> BuildTarga(const TargaSpec& t, const std::vector<uint8_t>& map,
                                const std::vector<uint8_t>& pixels) {
  auto lo = [](int v) { return static_cast<uint8_t>(v & 255); };
  auto hi = [](int v) { return static_cast<uint8_t>(v >> 8 & 255); };
  // Words go low byte first: a width of 640 becomes 128, 2. The four zeros after mapBits are the x
  // and y origin, which TargaSpec does not offer.
  std::vector<uint8_t> f = {t.idLength,
                            t.mapType,
                            t.imageType,
                            lo(t.mapFirst),
                            hi(t.mapFirst),
                            lo(t.mapLength),
                            hi(t.mapLength),
                            t.mapBits,
                            0,
                            0,
                            0,
                            0,
                            lo(t.width),
                            hi(t.width),
                            lo(t.height),
                            hi(t.height),
                            t.depth,
                            t.descriptor};
  // The id's content is filler, but idLength bytes of it must be there: with idLength 5 the map
  // starts at byte 23, and a reader that does not skip the id takes its colours from the wrong
  // place.
  f.insert(f.end(), t.idLength, 'i');
  f.insert(f.end(), map.begin(), map.end());
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

class TargaReaderTest : public ReaderTest {
 protected:
  // The image pass runs only when the header pass has accepted the file, so a false result may
  // come from either; the tests tell them apart by LastErrorText.
  bool Load(const std::string& file) {
    const std::string dos = DosName(file);
    return formats::ReadTargaHeader(dos) && formats::ReadTargaImage(dos, channel_);
  }
  // Made files all go by the name IMAGE.TGA, which the test of the refusal text relies on.
  bool Load(const std::vector<uint8_t>& bytes) { return Load(Host("IMAGE.TGA", bytes)); }
  std::string Host(const std::string& name, const std::vector<uint8_t>& bytes) {
    Put(name, bytes);
    return (m_.Dir().Path() / name).string();
  }
  // The image as RGB, palette images through Palette.
  std::vector<uint8_t> Rgb() {
    const std::vector<uint8_t> bytes = StoreBytes();
    // Grey images take the palette path too, so comparing their colours also checks the grey ramp
    // the reader put into Palette. One byte is taken as one pixel, which fits 8-bit indices only.
    if (store::ImageDesc.SamplesPerPixel == 3) return bytes;
    std::vector<uint8_t> rgb;
    for (uint8_t v : bytes) {
      const store::Rgb& c = store::Palette[v];
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
    return rgb;
  }
};

TEST_F(TargaReaderTest, RowOrdersAndPixelDepths) {
  // Two rows of two pixels; the file rows hold bottom then top unless the
  // descriptor says top first.
  struct Case {
    uint8_t depth, descriptor;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> rgb;  // top row first
  };
  // Descriptor bit 5 (32) means top row first; 40 adds 8 alpha bits, and the 99s must vanish.
  // Pixels are stored blue, green, red, so 1, 2, 3 is expected as 3, 2, 1. The 16-bit words are
  // low byte first with five bits a colour, each shifted up by 3: 0x7FFF gives 248 three times,
  // not 255, and 0xFC00 gives pure red because its top bit is no colour.
  const Case cases[] = {
      {24, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}},
      {24, 32, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
      {32,
       40,
       {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99},
       {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
      {16,
       32,
       {0xFF, 0x7F, 0x1F, 0x00, 0xE0, 0x03, 0x00, 0xFC},
       {248, 248, 248, 0, 0, 248, 0, 248, 0, 248, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.depth) * 100 + c.descriptor);
    // Lines recorded for an earlier case must not be mistaken for this one's, since the check
    // below looks at the first line.
    Recorder::Reset();
    TargaSpec t;
    t.width = t.height = 2;
    t.depth = c.depth;
    t.descriptor = c.descriptor;
    ASSERT_TRUE(Load(BuildTarga(t, {}, c.pixels))) << store::LastErrorText;
    const auto& d = store::ImageDesc;
    EXPECT_EQ(d.SamplesPerPixel, 3);
    EXPECT_EQ(d.Photometric, 2);
    EXPECT_EQ(d.BytesPerRow, 6);
    EXPECT_EQ(Rgb(), c.rgb);
    // Compares two truth values, so it works both ways: a 16-bit file must announce the conversion
    // first, and other depths must not. The test for empty comes first because front() needs an
    // element.
    EXPECT_EQ(!Recorder::lines.empty() &&
                  Recorder::lines.front() ==
                      "Farbtiefe 15 Bit (=32768 Farben), wird konvertiert zu 24 Bit."_cp437.Str(),
              c.depth == 16);
  }
}

// One spec serves all three loads, so the width, depth and 5-byte id carry over, and each step
// changes only the fields it sets.
TEST_F(TargaReaderTest, ColourMapsAndGrey) {
  TargaSpec t;
  t.width = 3;
  t.height = 1;
  t.depth = 8;
  t.idLength = 5;
  t.mapType = 1;
  t.imageType = 1;
  // 256 entries of blue, green, red.
  std::vector<uint8_t> map;
  // Entry i is red 255 - i, green 7, blue i, so index 200 must show as 55, 7, 200; swapped
  // channels would be noticed.
  for (int i = 0; i < 256; ++i)
    map.insert(map.end(), {static_cast<uint8_t>(i), 7, static_cast<uint8_t>(255 - i)});
  t.mapLength = 256;
  t.mapBits = 24;
  ASSERT_TRUE(Load(BuildTarga(t, map, {0, 1, 200}))) << store::LastErrorText;
  EXPECT_EQ(store::ImageDesc.Photometric, 3);
  EXPECT_EQ(store::ImageDesc.SamplesPerPixel, 1);
  EXPECT_EQ(Rgb(), (std::vector<uint8_t>{255, 7, 0, 254, 7, 1, 55, 7, 200}));
  // A short map of 16-bit entries starting at entry 10.
  t.mapFirst = 10;
  // Pixel values count from entry 0, not from mapFirst: 10 picks the first stored word, 0x001F
  // (blue 248), and 11 the second, 0x7C00 (red 248).
  t.mapLength = 2;
  t.mapBits = 16;
  ASSERT_TRUE(Load(BuildTarga(t, {0x1F, 0x00, 0x00, 0x7C}, {10, 11, 10})));
  EXPECT_EQ(Rgb(), (std::vector<uint8_t>{0, 0, 248, 248, 0, 0, 0, 0, 248}));
  // Grey without a map.
  t.mapType = 0;
  t.mapLength = 0;
  // mapFirst and mapBits keep their old values here; with no map present they must not influence
  // the result.
  t.imageType = 3;
  ASSERT_TRUE(Load(BuildTarga(t, {}, {0, 128, 255})));
  EXPECT_EQ(Rgb(), (std::vector<uint8_t>{0, 0, 0, 128, 128, 128, 255, 255, 255}));
}

TEST_F(TargaReaderTest, SizeTestDepthsAndDamagedFiles) {
  TargaSpec t;
  t.width = 640;
  t.height = 480;
  // 921600 bytes, exactly what the header asks for; the longer and shorter files below are
  // measured against this.
  const std::vector<uint8_t> pixels(640u * 480 * 3, 9);
  EXPECT_TRUE(Load(BuildTarga(t, {}, pixels)));
  std::vector<uint8_t> longer = pixels;
  longer.resize(longer.size() + 2000);
  EXPECT_FALSE(Load(BuildTarga(t, {}, longer)));
  EXPECT_EQ(store::LastErrorText,
            DosName(m_.Dir().Path() / "IMAGE.TGA") +
                " ist keine Targa-Datei oder enthält unbekanntes Format."_cp437.Str());
  // Run-length coded: refused by the same text even where the size fits.
  TargaSpec rle = t;
  // Only the image type differs from the file accepted above, so the refusal cannot be due to the
  // length.
  rle.imageType = 10;
  EXPECT_FALSE(Load(BuildTarga(rle, {}, pixels)));
  EXPECT_NE(store::LastErrorText.find(" ist keine Targa-Datei"), std::string::npos);
  // A depth that is neither 8, 16, 24 nor 32.
  TargaSpec odd = t;
  odd.depth = 15;
  // 576000 bytes are just right for 15 bits a pixel, which leaves the depth as the reason to
  // refuse; it has its own text.
  EXPECT_FALSE(Load(BuildTarga(odd, {}, std::vector<uint8_t>(640u * 480 * 15 / 8))));
  EXPECT_EQ(store::LastErrorText, "Farbtiefe wird nicht unterstützt"_cp437.Str());
  // Within the size test's slack but short of the last pixels.
  std::vector<uint8_t> shorter = pixels;
  shorter.resize(shorter.size() - 500);
  EXPECT_FALSE(Load(BuildTarga(t, {}, shorter)));
  EXPECT_EQ(store::LastErrorText, "Lesefehler");
  // Fewer than 18 header bytes.
  EXPECT_FALSE(Load(std::vector<uint8_t>(10, 0)));
  // A header cut short counts as a read error, not as a file of another format.
  EXPECT_EQ(store::LastErrorText, "Lesefehler");
}

TEST_F(TargaReaderTest, FuzzSeedsAndFoundInputsReadOrFailWithAText) {
  // The callback sends the inputs through both passes of the reader, not the header pass alone.
  fuzz_seeds::ExpectSeedsRead("targa_reader_fuzz",
                              [this](const std::vector<uint8_t>& bytes) { return Load(bytes); });
}

// The command runs in the test's directory and has to create the file called name there; package
// serves only the message shown when the command fails.
struct PeerCase {
  const char* name;
  const char* command;
  const char* package;
};

TEST_F(TargaReaderTest, PeerFilesReadAsPillowDecodesThem) {
  const fs::path dir = m_.Dir().Path();
  // A failed ASSERT leaves only this lambda, not the test around it. For the cases below, the size
  // check on Pillow's bytes then ends the test if no readable file was made.
  auto make = [&](const std::string& command, const char* package) {
    ASSERT_EQ(std::system(("cd '" + dir.string() + "' && " + command).c_str()), 0)
        << command << " failed (Debian package " << package << " missing?)";
  };
  // The fixed seed keeps the plasma repeatable. Both sides are odd and they differ, so padded rows
  // or exchanged dimensions would show up in the pixels.
  make("/usr/bin/convert -seed 4 -size 53x29 plasma:fractal src.ppm", "imagemagick");
  // Each command turns run-length coding off, since the reader refuses it. Between them the files
  // cover true colour, palette and grey, an alpha channel, and rows stored top first
  // (orientation=1).
  const PeerCase cases[] = {
      {"im24.tga", "/usr/bin/convert src.ppm -compress None im24.tga", "imagemagick"},
      {"impal.tga", "/usr/bin/convert src.ppm -colors 77 -type Palette -compress None impal.tga",
       "imagemagick"},
      {"imgrey.tga", "/usr/bin/convert src.ppm -colorspace gray -compress None imgrey.tga",
       "imagemagick"},
      {"nbrgb.tga", "ppmtotga -rgb -norle src.ppm > nbrgb.tga 2>/dev/null", "netpbm"},
      {"nbmap.tga",
       "pnmquant 50 src.ppm 2>/dev/null | ppmtotga -cmap -norle > nbmap.tga 2>/dev/null", "netpbm"},
      {"nbmono.tga", "ppmtopgm src.ppm | ppmtotga -mono -norle > nbmono.tga 2>/dev/null", "netpbm"},
      {"pl24.tga",
       "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.ppm').save('pl24.tga', "
       "compression=None)\"",
       "python3-pil"},
      {"pltop.tga",
       "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.ppm').save('pltop.tga', "
       "compression=None, orientation=1)\"",
       "python3-pil"},
      {"pl32.tga",
       "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.ppm').convert('RGBA')"
       ".save('pl32.tga', compression=None)\"",
       "python3-pil"},
      {"plpal.tga",
       "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.ppm').quantize(40)"
       ".save('plpal.tga', compression=None)\"",
       "python3-pil"},
  };
  for (const PeerCase& c : cases) {
    SCOPED_TRACE(c.name);
    make(c.command, c.package);
    const std::string path = (dir / c.name).string();
    // Pillow decodes the made file rather than src.ppm, because reducing the colours or going to
    // grey has already changed the pixels. Converting to RGB resolves palettes and drops alpha,
    // which gives the same form as Rgb().
    const std::vector<uint8_t> expected = gif_testing::RunForBytes(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "sys.stdout.buffer.write(Image.open('" +
        path + "').convert('RGB').tobytes())\"");
    // 53 x 29 x 3 = 4611 bytes; without this check, a failure of Pillow would look like wrong
    // pixels from the reader.
    ASSERT_EQ(expected.size(), 53u * 29 * 3) << "Pillow cannot read " << c.name;
    ASSERT_TRUE(Load(path)) << store::LastErrorText;
    EXPECT_EQ(Rgb(), expected);
  }
  // ImageMagick's run-length file is refused.
  make("/usr/bin/convert src.ppm -compress RLE rle.tga", "imagemagick");
  EXPECT_FALSE(Load((dir / "rle.tga").string()));
  EXPECT_NE(store::LastErrorText.find(" ist keine Targa-Datei"), std::string::npos);
}

}  // namespace
