// The texts of a TIFF (Artist, ImageDescription, Software) as libtiff's
// tiffset and Pillow write them, short ones inside the entry and long ones at
// an offset, read by our reader and carried into the file our writer saves,
// where libtiff finds them again.
#include <tiffio.h>

#include <cstdlib>
#include <string>

#include "formats/tiff_reader.h"
#include "formats/tiff_writer.h"
#include "tiff_test_support.h"

namespace {

using tiff_testing::ReaderTest;

struct TextCase {
  const char* name;
  bool motorola;
  bool pillow;  // written by Pillow rather than ImageMagick and tiffset
  std::string artist, description, software;
};

// A black image: every byte of the pixel data is zero, so a short text read
// as an offset into the file would come out empty.
const TextCase kCases[] = {
    {"short_ii", false, false, "ab", "xyz", "Q"},
    {"short_mm", true, false, "ab", "xyz", "Q"},
    {"long_ii", false, false, "Anna Beispiel", "Ein Bild mit einer langen Beschreibung", "Z"},
    {"long_mm", true, false, "Anna Beispiel", "Ein Bild mit einer langen Beschreibung", "Z"},
    {"longest_ii", false, false, "c", std::string(300, 'd'), "Maler 1.0"},
    {"pillow", false, true, "cde", "ab", "Z"},
};

std::string LibtiffText(TIFF* tif, ttag_t tag) {
  const char* text = nullptr;
  return TIFFGetField(tif, tag, &text) == 1 && text ? text : "(none)";
}

class TiffTexts : public ReaderTest {
 protected:
  std::filesystem::path Host(const std::string& name) { return m_.Dir().Path() / name; }

  // The case's file in the machine's drive; its host path.
  std::string Make(const TextCase& c) {
    const std::string file = Host(std::string(c.name) + ".tif").string();
    std::string command;
    if (c.pillow) {
      command =
          "/usr/bin/python3 -c \"from PIL import Image; Image.new('L', (300, 200), 0).save('" +
          file + "', tiffinfo={315: '" + c.artist + "', 270: '" + c.description + "', 305: '" +
          c.software + "'})\"";
    } else {
      command =
          "/usr/bin/convert -size 300x200 xc:black -depth 8 -compress none -define tiff:endian=" +
          std::string(c.motorola ? "msb '" : "lsb '") + file + "'";
      for (const auto& [tag, text] : {std::pair{"315", c.artist}, std::pair{"270", c.description},
                                      std::pair{"305", c.software}}) {
        command += " && /usr/bin/tiffset -s " + std::string(tag) + " '" + text + "' '" + file + "'";
      }
    }
    EXPECT_EQ(std::system((command + " > /dev/null 2>&1").c_str()), 0)
        << command << "\n(needs the Debian packages imagemagick, libtiff-tools and python3-pil)";
    return file;
  }
};

TEST_F(TiffTexts, ShortAndLongTextsReadAndSurviveASave) {
  for (const TextCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string file = Make(c);
    // What fits into the program's texts: 255 characters.
    const std::string description = c.description.substr(0, 255);

    store::StoreInit();
    ASSERT_TRUE(formats::ReadTiffHeader(DosName(file))) << store::LastErrorText;
    ASSERT_TRUE(formats::ReadTiffImage(DosName(file), channel_)) << store::LastErrorText;
    EXPECT_EQ(store::ImageDesc.MotorolaOrder, c.motorola);
    EXPECT_EQ(store::ImageDesc.Artist, c.artist);
    EXPECT_EQ(store::ImageDesc.Description, description);
    EXPECT_EQ(store::ImageDesc.Software, c.software);

    for (const bool intel : {true, false}) {
      SCOPED_TRACE(intel ? "saved II" : "saved MM");
      const std::string out = Host("out.tif").string();
      ASSERT_TRUE(formats::WriteTiff(DosName(out), channel_, 16384, intel)) << store::LastErrorText;
      TIFF* tif = TIFFOpen(out.c_str(), "r");
      ASSERT_NE(tif, nullptr);
      EXPECT_EQ(LibtiffText(tif, TIFFTAG_ARTIST), c.artist);
      EXPECT_EQ(LibtiffText(tif, TIFFTAG_IMAGEDESCRIPTION), description);
      EXPECT_EQ(LibtiffText(tif, TIFFTAG_SOFTWARE), c.software);
      TIFFClose(tif);
    }
  }
}

}  // namespace
