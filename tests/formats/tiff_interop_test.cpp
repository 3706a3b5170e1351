// Files written by ImageMagick, tiffcp and Pillow read pixel for pixel as
// libtiff decodes them.
#include <cstdlib>
#include <sstream>

#include "formats/tiff_reader.h"
#include "libtiff_peer.h"
#include "machine/cp437.h"
#include "tiff_test_support.h"

namespace {

using tiff_testing::ReaderTest;
using tiff_testing::Recorder;

// One row of the script's manifest. A plain value of "-" marks a file that is compared with
// libtiff; any other value names the TIFF that must read the same.
struct Fixture {
  std::string name;
  // Index of the image in the file, counted from 0. ReadOurs turns it into that many "yes" answers
  // to the skip question.
  int directory;
  std::string plain;  // for carriers: the plain TIFF they hold
};

class TiffInterop : public ReaderTest {
 protected:
  std::vector<Fixture> MakeFixtures() {
    std::string dir = (m_.Dir().Path() / "fx").string();
    std::string command = "/usr/bin/python3 " + std::string(QUOLL_SOURCE_DIR) +
                          "/tests/formats/make_tiff_fixtures.py " + dir;
    // EXPECT rather than ASSERT, because a fatal gtest check cannot be used in a function that
    // returns a value.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream manifest(dir + "/manifest.txt");
    std::vector<Fixture> list;
    // Extraction splits at white space, so names may hold no blanks and a row without a plain name
    // needs "-" as a filler. An incomplete last row ends the loop and is dropped.
    Fixture f;
    while (manifest >> f.name >> f.directory >> f.plain) list.push_back(f);
    return list;
  }
  std::filesystem::path Host(const std::string& name) { return m_.Dir().Path() / "fx" / name; }

  // Reads one directory with our reader; false with the reason.
  bool ReadOurs(const std::string& name, int directory, std::vector<uint8_t>& rows) {
    // For directory 2 the answers are yes, yes, no: skip image 0, skip image 1, take image 2. If
    // image 2 is the last one, no question comes and the "no" stays queued.
    Recorder::Reset();
    for (int i = 0; i < directory; ++i) Recorder::answers.push_back(true);
    Recorder::answers.push_back(false);
    std::string dos = DosName(Host(name));
    store::StoreInit();
    if (!formats::ReadTiffHeader(dos)) return false;
    // Assigning replaces a "no" left over from the header pass, which would otherwise be the reply
    // here.
    Recorder::answers = {true};  // the CMYK question
    if (!formats::ReadTiffImage(dos, channel_)) return false;
    rows = StoreBytes();
    return true;
  }
};

TEST_F(TiffInterop, EveryThirdPartyFileReadsLikeLibtiff) {
  auto fixtures = MakeFixtures();
  // Keeps a failed script from passing as a loop over nothing.
  ASSERT_GT(fixtures.size(), 60u);
  int compared = 0;
  for (const auto& f : fixtures) {
    if (f.plain != "-") continue;
    SCOPED_TRACE(f.name + " directory " + std::to_string(f.directory));
    auto expected = peer::LibtiffDecode(Host(f.name).string(), f.directory);
    ASSERT_TRUE(expected.ok) << expected.error;
    std::vector<uint8_t> ours;
    ASSERT_TRUE(ReadOurs(f.name, f.directory, ours)) << store::LastErrorText;
    const auto& d = store::ImageDesc;
    EXPECT_EQ(static_cast<uint32_t>(d.Width), expected.width);
    EXPECT_EQ(static_cast<uint32_t>(d.Height), expected.height);
    EXPECT_EQ(d.BitsPerSample, expected.bitsPerSample);
    EXPECT_EQ(static_cast<uint32_t>(d.BytesPerRow), expected.bytesPerRow);
    EXPECT_EQ(d.Planes, 1);
    // Must stop on unequal sizes, since the mismatch below walks expected.rows for the length of
    // ours.
    ASSERT_EQ(ours.size(), expected.rows.size());
    size_t firstDiff =
        std::mismatch(ours.begin(), ours.end(), expected.rows.begin()).first - ours.begin();
    EXPECT_EQ(firstDiff, ours.size()) << "first difference at byte " << firstDiff;
    if (expected.photometric == 3) {
      ASSERT_EQ(d.Photometric, 3);
      // The colormap holds r, g, b triples, so entry 2 is bytes 6 to 8.
      for (size_t i = 0; i < expected.colormap.size() / 3; ++i) {
        const auto& c = store::Palette[i];
        ASSERT_EQ((std::vector<uint8_t>{c.r, c.g, c.b}),
                  (std::vector<uint8_t>(expected.colormap.begin() + 3 * i,
                                        expected.colormap.begin() + 3 * i + 3)))
            << "palette entry " << i;
      }
    }
    // The data pass rewrites CMYK (5) as RGB (2), so the descriptor differs from the file's tag.
    if (expected.photometric == 5) {
      EXPECT_EQ(d.Photometric, 2);
    }
    ++compared;
  }
  // Counts without the carriers, which the size check at the top includes.
  EXPECT_GT(compared, 60);
}

TEST_F(TiffInterop, CarriersReadExactlyAsThePlainTiff) {
  for (const auto& f : MakeFixtures()) {
    if (f.plain == "-") continue;
    SCOPED_TRACE(f.name);
    std::vector<uint8_t> plain, carried;
    ASSERT_TRUE(ReadOurs(f.plain, 0, plain)) << store::LastErrorText;
    // A copy, because the next ReadOurs overwrites the shared descriptor.
    auto plainDesc = store::ImageDesc;
    ASSERT_TRUE(ReadOurs(f.name, 0, carried)) << store::LastErrorText;
    EXPECT_NE(store::ImageDesc.BaseOffset, 0u);
    EXPECT_EQ(store::ImageDesc.Width, plainDesc.Width);
    EXPECT_EQ(carried, plain);
  }
}

TEST_F(TiffInterop, TiledFilesAreRefusedInTheHeaderPass) {
  MakeFixtures();
  EXPECT_FALSE(formats::ReadTiffHeader(DosName(Host("cp_rgb_tiled.tif"))));
  EXPECT_EQ(store::LastErrorText,
            cp437::FromUtf8("TIFF-Dateien mit Kacheln (Tiles) werden nicht unterstützt!"));
}

TEST_F(TiffInterop, ShortTextsInsideTheEntryAsLibtiffStoresThem) {
  MakeFixtures();
  // "Bob" and its closing zero make four bytes, exactly what the value field of an entry holds.
  for (const char* name : {"cp_grey8_bob.tif", "cp_grey8_bob_mm.tif"}) {
    ASSERT_TRUE(formats::ReadTiffHeader(DosName(Host(name)))) << name;
    EXPECT_EQ(store::ImageDesc.Artist, "Bob") << name;
  }
  // Texts at an offset, four characters or not, read as before.
  for (bool motorola : {false, true}) {
    tiff_testing::TiffBuilder b(motorola);
    // "Al" with its zero would fit into the entry too, but TiffBuilder puts each text behind the
    // directory.
    b.Image(2, 2, 8, 1, 1, std::vector<uint8_t>(4, 9)).Ascii(315, "Al").Ascii(305, "Zeichner");
    auto file = b.Build();
    ASSERT_TRUE(formats::ReadTiffHeader(Put("AT.TIF", file)));
    EXPECT_EQ(store::ImageDesc.Artist, "Al");
    EXPECT_EQ(store::ImageDesc.Software, "Zeichner");
  }
}

TEST_F(TiffInterop, MultiImageFilesAskForEachButTheLast) {
  MakeFixtures();
  const std::string dos = DosName(Host("im_multi.tif"));
  // No: the first image, after one question.
  Recorder::Reset();
  ASSERT_TRUE(formats::ReadTiffHeader(dos));
  EXPECT_EQ(store::ImageDesc.Width, 70);
  ASSERT_EQ(Recorder::questions.size(), 1u);
  // The literal is split because "be" are hex digits and would be taken into the \x81 escape.
  EXPECT_EQ(Recorder::questions[0],
            "Dieses Bild \x81"
            "berspringen");
  // Yes, yes: the third image without a third question.
  Recorder::Reset();
  Recorder::answers = {true, true};
  ASSERT_TRUE(formats::ReadTiffHeader(dos));
  EXPECT_EQ(store::ImageDesc.Width, 45);
  EXPECT_EQ(Recorder::questions.size(), 2u);
  EXPECT_NE(std::find(Recorder::lines.begin(), Recorder::lines.end(),
                      dos + " enth\x84lt mehrere Bilder."),
            Recorder::lines.end());
}

}  // namespace
