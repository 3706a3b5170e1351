// GIF files from giflib's tools, gifsicle, ImageMagick, Pillow and netpbm
// read exactly as giflib decodes them: every colour index and every colour
// table entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "formats/gif_reader.h"
#include "gif_test_support.h"
#include "giflib_peer.h"
#include "tiff_test_support.h"

namespace {

namespace fs = std::filesystem;
using tiff_testing::ReaderTest;

// A row is one shell command and the file it must leave behind. `package` appears only in the
// failure message. `interlaced` works one way: true demands that giflib reports the file as
// interlaced, while false demands nothing.
struct Fixture {
  const char* name;
  const char* command;  // run in the fixture folder; writes `name`
  const char* package;  // the Debian package the command comes from
  bool interlaced = false;
};

// src.ppm is a photo-like picture; the others derive from it or from each
// other in this order.
const Fixture kFixtures[] = {
    {"im2.gif", "/usr/bin/convert src.ppm -colors 2 im2.gif", "imagemagick"},
    {"im4.gif", "/usr/bin/convert src.ppm -colors 4 im4.gif", "imagemagick"},
    {"im16.gif", "/usr/bin/convert src.ppm -colors 16 im16.gif", "imagemagick"},
    {"im32.gif", "/usr/bin/convert src.ppm -colors 32 im32.gif", "imagemagick"},
    {"im128.gif", "/usr/bin/convert src.ppm -colors 128 im128.gif", "imagemagick"},
    {"im256.gif", "/usr/bin/convert src.ppm -colors 256 im256.gif", "imagemagick"},
    {"imgrey.gif", "/usr/bin/convert src.ppm -colorspace gray -colors 16 imgrey.gif",
     "imagemagick"},
    {"imint.gif", "/usr/bin/convert src.ppm -colors 200 -interlace GIF imint.gif", "imagemagick",
     true},
    {"immulti.gif", "/usr/bin/convert -delay 10 im16.gif im4.gif -loop 0 immulti.gif",
     "imagemagick"},
    {"gso3.gif", "gifsicle -O3 im256.gif > gso3.gif", "gifsicle"},
    {"gsint.gif", "gifsicle --interlace im16.gif > gsint.gif", "gifsicle", true},
    {"gs32.gif", "gifsicle --colors 32 im256.gif > gs32.gif", "gifsicle"},
    {"gs2.gif", "gifsicle --colors 2 im16.gif > gs2.gif", "gifsicle"},
    {"gsext.gif", "gifsicle --comment hello --app-extension QUOLLTST1.0 abc im32.gif > gsext.gif",
     "gifsicle"},
    {"gsmulti.gif", "gifsicle im128.gif im4.gif > gsmulti.gif", "gifsicle"},
    {"gb.gif", "gifbuild -d im16.gif > gb.txt && gifbuild gb.txt > gb.gif", "giflib-tools"},
    {"gbclr.gif", "gifclrmp -g 2.2 im128.gif > gbclr.gif", "giflib-tools"},
    {"pl64.gif",
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.ppm').quantize(64)"
     ".save('pl64.gif', optimize=False)\"",
     "python3-pil"},
    {"plopt.gif",
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.ppm').quantize(32)"
     ".save('plopt.gif', optimize=True)\"",
     "python3-pil"},
    {"plint.gif",
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.ppm').quantize(16)"
     ".save('plint.gif', interlace=True)\"",
     "python3-pil", true},
    {"plgrey.gif",
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.ppm').convert('L')"
     ".save('plgrey.gif')\"",
     "python3-pil"},
    {"nb.gif", "pnmquant 64 src.ppm 2>/dev/null | ppmtogif > nb.gif 2>/dev/null", "netpbm"},
    {"nbint.gif", "pnmquant 16 src.ppm 2>/dev/null | ppmtogif -interlace > nbint.gif 2>/dev/null",
     "netpbm", true},
};

// Make produces a file and Expect compares our reading of it with giflib's. Both use fatal
// assertions, which return only from the helper itself. After a failed command the test therefore
// goes on to Expect and to the next fixture, and one missing tool can also fail the fixtures
// derived from its output.
class GifInterop : public ReaderTest {
 protected:
  fs::path Folder() const { return m_.Dir().Path(); }

  void Make(const std::string& command, const char* package, const std::string& output) {
    // The quotes keep a folder name with spaces in one piece, and && stops the command from
    // running anywhere else if the cd fails.
    const std::string line = "cd '" + Folder().string() + "' && " + command;
    // For a pipeline the shell reports the status of its last command, so a failing pnmquant is
    // noticed only if ppmtogif fails in turn.
    ASSERT_EQ(std::system(line.c_str()), 0)
        << command << " failed (Debian package " << package << " missing?)";
    ASSERT_TRUE(fs::exists(Folder() / output)) << output;
  }

  // Reads the file with both passes and compares it with giflib's decoding.
  void Expect(const std::string& name, bool interlaced) {
    SCOPED_TRACE(name);
    const gif_testing::PeerImage peer = gif_testing::GiflibDecode((Folder() / name).string());
    ASSERT_TRUE(peer.ok) << "giflib cannot read " << name;
    if (interlaced) {
      EXPECT_TRUE(peer.interlaced) << "the fixture is not interlaced";
    }
    const std::string dos = DosName(Folder() / name);
    ASSERT_TRUE(formats::ReadGifHeader(dos)) << store::LastErrorText;
    ASSERT_TRUE(formats::ReadGifImage(dos, channel_)) << store::LastErrorText;
    const auto& d = store::ImageDesc;
    ASSERT_EQ(d.Width, peer.width);
    ASSERT_EQ(d.Height, peer.height);
    const std::vector<uint8_t> got =
        gif_testing::UnpackRows(StoreBytes(), d.Width, d.Height, d.BitsPerSample, d.BytesPerRow);
    // Only the bits that the stored depth can hold are compared: at 1 bit the mask is 1, at 4 bits
    // it is 15.
    const int mask = (1 << d.BitsPerSample) - 1;
    size_t wrong = 0;
    // Mismatches are counted, so a bad file gives one failure with a total instead of one for each
    // pixel. The checked at() throws if our rows hold fewer pixels than giflib's.
    for (size_t i = 0; i < peer.indices.size(); ++i) wrong += got.at(i) != (peer.indices[i] & mask);
    EXPECT_EQ(wrong, 0u);
    // A two-colour table whose entries share their red is shown as black
    // and white; every other table is taken entry by entry.
    const bool bilevelReset =
        d.BitsPerSample == 1 && peer.table.size() >= 6 && peer.table[0] == peer.table[3];
    // The table is flat r, g, b, so bytes 0 and 3 compared above are the reds of entries 0 and 1.
    // In the excepted case the palette no longer matches the file and comparing it would fail.
    if (!bilevelReset) {
      // Entry i occupies bytes 3i to 3i + 2, so entry 5 is checked against bytes 15 to 17.
      for (size_t i = 0; i * 3 < peer.table.size(); ++i) {
        const store::Rgb& p = store::Palette[i];
        EXPECT_EQ((std::vector<uint8_t>{p.r, p.g, p.b}),
                  std::vector<uint8_t>(peer.table.begin() + static_cast<ptrdiff_t>(3 * i),
                                       peer.table.begin() + static_cast<ptrdiff_t>(3 * i + 3)))
            << "entry " << i;
      }
    }
  }
};

TEST_F(GifInterop, PeerFilesReadAsGiflibDecodesThem) {
  // src.ppm has to exist before the loop, since the first fixtures convert it. The fixed seed asks
  // for the same plasma each time. A width of 97 leaves unused bits at the row end in packed
  // depths: 97 bits take 13 bytes, and 97 four-bit pixels take 49.
  Make("/usr/bin/convert -seed 7 -size 97x53 plasma:fractal -blur 0x1 src.ppm", "imagemagick",
       "src.ppm");
  // The table order matters: gso3.gif, for instance, is made from im256.gif, which an earlier row
  // has written.
  for (const Fixture& f : kFixtures) {
    Make(f.command, f.package, f.name);
    Expect(f.name, f.interlaced);
  }
}

TEST_F(GifInterop, InterlacedImagesOfHeightsOneToNine) {
  // GIF interlacing stores rows from 0, 4, 2 and 1 in steps of 8, 8, 4 and 2. Small heights leave
  // passes empty: height 1 has only the first pass, height 3 stores rows 0, 2, 1, height 5 is the
  // first with a second pass, and height 9 the first with two rows in the first pass.
  for (int height = 1; height <= 9; ++height) {
    const std::string name = "h" + std::to_string(height) + ".gif";
    Make("/usr/bin/convert -seed " + std::to_string(height) + " -size 13x" +
             std::to_string(height) + " plasma:fractal -colors 8 -interlace GIF " + name,
         "imagemagick", name);
    Expect(name, true);
    const std::string netpbm = "n" + name;
    // The same picture is decoded and interlaced again by netpbm, so a second writer's row order
    // is tested at each height.
    Make("/usr/bin/giftopnm " + name + " 2>/dev/null | ppmtogif -interlace > " + netpbm +
             " 2>/dev/null",
         "netpbm", netpbm);
    Expect(netpbm, true);
  }
}

}  // namespace
