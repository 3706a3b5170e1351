// The information screen and the load pass, read off the text screen.
#include "formats/image_info.h"

#include "formats/load_dispatch.h"
#include "formats/tiff_reader.h"
#include "machine/cp437.h"
#include "scoped_value.h"
#include "store/services.h"
#include "store/text_screen.h"
#include "tiff_test_support.h"

namespace {

using tiff_testing::ReaderTest;
using tiff_testing::TiffBuilder;

// Filled by RecordLoad, which stands in for the load-and-view step, so a test can tell which names
// ShowImageInfo passed on and that none were passed after Esc. SetUp empties it for each test.
std::vector<std::string> loadedNames;
void RecordLoad(const store::PString& name) { loadedNames.push_back(name); }

// Runs the information screen against the emulated text screen and reads the result back cell by
// cell. Keys have to be stuffed before the call under test, because the call asks its question and
// takes the answer before it returns.
class ImageInfo : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    // The reset has to come before the assignments below, which it would otherwise undo.
    store::ResetHooks();  // lines go to the screen through the BIOS
    store::ProgressHook = tiff_testing::Recorder::Progress;
    store::AbortHook = store::NeverAbort;
    store::AskHook = tiff_testing::Recorder::Ask;
    store::TextScreenStartup();
    store::ClrScr();
    loadedNames.clear();
    formats::LoadAndViewHook = RecordLoad;
    // Flags left by an earlier test must not influence this one.
    formats::LoadFlags = {};
  }
  // The screen's rows as UTF-8, trailing blanks removed, up to the last
  // row with text.
  std::vector<std::string> Screen() {
    std::vector<std::string> rows;
    for (int y = 1; y <= store::ScreenRows(); ++y) {
      std::string row;
      for (int x = 1; x <= store::ScreenColumns(); ++x) {
        // The low byte of a cell is the character; the mask drops the rest. Columns and rows count
        // from 1.
        row.push_back(static_cast<char>(store::ReadCell(x, y) & 0xFF));
      }
      while (!row.empty() && (row.back() == ' ' || row.back() == 0)) row.pop_back();
      // Blanks are trimmed while the row is still one byte a cell, then the row is converted.
      // Empty rows between texts stay in the list, so an index is still a screen row.
      rows.push_back(cp437::ToUtf8(row));
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  // A file of exactly `size` bytes (padding behind the TIFF data).
  std::vector<uint8_t> Padded(std::vector<uint8_t> file, size_t size) {
    // `size` must be at least the built length, since a smaller one would cut the file. Bytes
    // added at the end leave the offsets inside the TIFF valid.
    file.resize(size, 0);
    return file;
  }

  // Members are constructed before SetUp runs, so this takes hold of the hook before RecordLoad is
  // put in.
  testing_support::ScopedValue<formats::LoadAndViewProc> loadAndView_{formats::LoadAndViewHook};
};

TEST_F(ImageInfo, TheScreenOfAnRgbImage) {
  TiffBuilder b;
  // 640 x 480 x 3 is 921600 bytes, exactly 900 KBytes; the few bytes of header and tags vanish in
  // the rounding, so both sizes on the screen are 900.
  b.Image(640, 480, 8, 3, 2, std::vector<uint8_t>(640 * 480 * 3, 0x40));
  b.Rational(282, 96, 1).Rational(283, 96, 1).Ascii(305, "Malprogramm");
  std::string dos = Put("INFO.TIF", b.Build());
  store::StuffKey(0x1C0D);  // Enter
  formats::ShowImageInfo(dos);
  const std::string name = store::UpperStr(dos);
  std::string rule;
  // The rule is as long as the title: "Bildinformationen zu " has 21 characters. The line
  // character takes several bytes in UTF-8, so it is appended as a string, once per column.
  for (size_t i = 0; i < name.size() + 21; ++i) rule += "─";
  // Widths in centimetres are pixels / dpi x 2.54: 640 / 96 x 2.54 = 16.93 and 480 / 96 x 2.54 =
  // 12.70.
  const std::vector<std::string> expected = {
      "Bildinformationen zu " + name,
      rule,
      "",
      "Filetyp: II, Version: 42",
      "",
      "Software: Malprogramm",
      "Photometrische Interpretation: 2 TrueColor (RGB 24 Bit, 16777216 Farben)",
      "Kompression: keine",
      "Bildbreite:           640 Pixel (96 Pixel pro Zoll) = 16.93 cm",
      "Bildhöhe:             480 Pixel (96 Pixel pro Zoll) = 12.70 cm",
      "Dateigröße: 900 KBytes, unkomprimiert: 900 KBytes",
      "",
      "Abbruch mit [Esc] oder weiter mit beliebiger Taste...",
  };
  EXPECT_EQ(Screen(), expected);
  EXPECT_EQ(loadedNames, std::vector<std::string>{name});
  EXPECT_EQ(store::WhereX(), 1);

  // Esc leaves: the screen is cleared and nothing is loaded.
  loadedNames.clear();
  // Scan code 01 with character 1B, the Esc key.
  store::StuffKey(0x011B);
  formats::ShowImageInfo(dos);
  EXPECT_TRUE(loadedNames.empty());
  EXPECT_TRUE(Screen().empty());
}

TEST_F(ImageInfo, ResolutionsSizesAndKinds) {
  struct Case {
    const char* name;
    TiffBuilder file;
    size_t size;                     // 0: as built
    std::vector<std::string> lines;  // expected among the screen rows
  };
  // 100 pixels of 4 bits are 50 bytes a row, 2500 for the 50 rows. Each call gives a new builder,
  // so tags added for one case do not reach the next.
  auto grey = [] { return TiffBuilder().Image(100, 50, 4, 1, 1, std::vector<uint8_t>(2500)); };
  std::vector<Case> cases;
  // A YResolution of 0 takes over the X value: 50 / 300 x 2.54 = 0.42 cm.
  cases.push_back({"300 dpi, YResolution 0",
                   grey().Rational(282, 300, 1).Rational(283, 0, 1),
                   0,
                   {"Bildbreite:           100 Pixel (300 Pixel pro Zoll) =  0.85 cm",
                    "Bildhöhe:              50 Pixel (300 Pixel pro Zoll) =  0.42 cm",
                    "Photometrische Interpretation: 1 (16 Graustufen)"}});
  // A missing YResolution, unlike a zero one, falls back to 96 and not to the X value: 50 / 96 x
  // 2.54 = 1.32 cm.
  cases.push_back({"300 dpi, YResolution missing",
                   grey().Rational(282, 300, 1),
                   0,
                   {"Bildhöhe:              50 Pixel (96 Pixel pro Zoll) =  1.32 cm"}});
  // The fraction is shown as stored, but the length uses its value of 150 per inch: 100 / 150 x
  // 2.54 = 1.69 cm.
  cases.push_back({"a denominator",
                   grey().Rational(282, 300, 2),
                   0,
                   {"Bildbreite:           100 Pixel (300 Pixel pro 2 Zoll) =  1.69 cm"}});
  // Rationals are unsigned and scaled in 64 bits: no negative numbers and no
  // overflow of the centimetre conversion; a zero denominator is no value.
  cases.push_back({"3221225472 per cm",
                   grey().Rational(282, 0xC0000000u, 1).Short(296, {3}),
                   0,
                   {"Bildbreite:           100 Pixel (1268199005 Pixel pro Zoll) =  0.00 cm"}});
  cases.push_back({"zero denominator",
                   grey().Rational(282, 300, 0),
                   0,
                   {"Bildbreite:           100 Pixel (96 Pixel pro Zoll) =  2.65 cm"}});
  auto small = [] { return TiffBuilder().Image(40, 20, 4, 1, 1, std::vector<uint8_t>(400)); };
  // KBytes are rounded to nearest, halves up: (1536 + 512) / 1024 is 2, while 1535 in the next
  // case gives 1. The 400 bytes of pixels round to 0.
  cases.push_back({"1536 bytes", small(), 1536, {"Dateigröße: 2 KBytes, unkomprimiert: 0 KBytes"}});
  cases.push_back({"1535 bytes", small(), 1535, {"Dateigröße: 1 KBytes, unkomprimiert: 0 KBytes"}});
  // Three planes of 16 bytes each, starting right behind the 8-byte TIFF header. The bytes are not
  // real LZW data, which does no harm because only the tags are described and loading is replaced
  // by RecordLoad.
  cases.push_back({"planar LZW with differencing",
                   TiffBuilder()
                       .Image(4, 4, 8, 3, 2, std::vector<uint8_t>(48))
                       .Short(284, {2})
                       .Short(259, {5})
                       .Short(317, {2})
                       .Long(273, {8, 24, 40})
                       .Long(279, {16, 16, 16}),
                   0,
                   {"Bildebenen: 3", "Kompression: LZW (Bilddaten horizontal differenziert)"}});
  // The colour map holds 16 entries for each of red, green and blue, hence 48 values.
  cases.push_back({"palette",
                   TiffBuilder().Image(4, 1, 4, 1, 3, {0, 0}).Short(320, std::vector<uint32_t>(48)),
                   0,
                   {"Photometrische Interpretation: 3 (Farbpalette mit 16 Farben)"}});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without clearing, a line left by the previous case could satisfy this one.
    store::ClrScr();
    auto bytes = c.file.Build();
    if (c.size) bytes = Padded(bytes, c.size);
    std::string dos = Put("CASE.TIF", bytes);
    store::StuffKey(0x1C0D);
    formats::ShowImageInfo(dos);
    auto screen = Screen();
    for (const auto& line : c.lines) {
      EXPECT_NE(std::find(screen.begin(), screen.end(), line), screen.end()) << line;
    }
  }
}

TEST_F(ImageInfo, FailuresOnTheScreen) {
  // No such file.
  store::StuffKey(0x1C0D);
  formats::ShowImageInfo("T:\\FEHLT");
  // Searching backwards from position 0 makes this a prefix test; what follows the text is left
  // open.
  EXPECT_EQ(Screen().at(0).rfind("Zugriff auf T:\\FEHLT.TIF nicht möglich! ", 0), 0u);
  // A name without a dot is read as .TIF.
  store::ClrScr();
  Put("BILD.TIF", TiffBuilder().Image(2, 2, 8, 1, 1, std::vector<uint8_t>(4)).Build());
  store::StuffKey(0x1C0D);
  formats::ShowImageInfo("t:\\bild");
  // The list is compared whole, so this also shows that the missing file above was not handed on
  // for loading. The name arrives in upper case with the extension added.
  EXPECT_EQ(loadedNames, std::vector<std::string>{"T:\\BILD.TIF"});
  // An extension no reader knows.
  store::ClrScr();
  // The three bytes are no PNG either; the extension is enough to bring up the message.
  std::string png = Put("BILD.PNG", {1, 2, 3});
  store::StuffKey(0x1C0D);
  formats::ShowImageInfo(png);
  auto screen = Screen();
  EXPECT_NE(std::find(screen.begin(), screen.end(), "Format in dieser Version nicht unterstützt"),
            screen.end());
}

TEST(Extensions, BothPassesReachTheSameFormat) {
  using formats::ImageFormat;
  // The information pass and the load pass each map extensions themselves, so both are held to one
  // table. A disagreement would describe a file as one format and load it as another.
  const std::vector<std::pair<std::string, ImageFormat>> cases = {
      {".TIF", ImageFormat::kTiff},     {".EPS", ImageFormat::kTiff},
      {".EXE", ImageFormat::kTiff},     {".PCX", ImageFormat::kPcx},
      {".TGA", ImageFormat::kTarga},    {".BMP", ImageFormat::kBmp},
      {".DIB", ImageFormat::kBmp},      {".RLE", ImageFormat::kBmp},
      {".", ImageFormat::kBmp},         {".GIF", ImageFormat::kGif},
      {".PCD", ImageFormat::kPhotoCd},  {".JPG", ImageFormat::kJpeg},
      {".JFF", ImageFormat::kJpeg},     {".PNG", ImageFormat::kUnknown},
      {".TIFF", ImageFormat::kUnknown},
  };
  for (const auto& [e, f] : cases) {
    EXPECT_EQ(formats::InfoPassFormat(e), f) << e;
    EXPECT_EQ(formats::LoadPassFormat(e), f) << e;
  }
  // Only three letters of an extension are kept, and the dot in the directory A.B does not count
  // as the start of one.
  EXPECT_EQ(formats::FileExtension("C:\\A.B\\bild.jpeg"), ".JPE");
  EXPECT_EQ(formats::FileExtension("C:\\A.B\\BILD"), "");
}

TEST_F(ImageInfo, LoadImageChecks) {
  struct Case {
    const char* name;
    TiffBuilder file;
    bool loads;
    std::string text;  // on the screen, or in LastErrorText
  };
  // One row of 1-bit pixels, rounded up to whole bytes: width 8 needs 1 byte, 16385 needs 2049.
  auto rgb = [](uint32_t width) {
    return TiffBuilder().Image(width, 1, 1, 1, 1, std::vector<uint8_t>((width + 7) / 8));
  };
  std::vector<Case> cases;
  cases.push_back({"compression 7", rgb(8).Short(259, {7}), false,
                   "Packbits, CCITT 1-dim. und Fax G3 komprimierte Bilddaten beschränkt."});
  cases.push_back(
      {"compression 6", rgb(8).Short(259, {6}), false, "Kompressionsart nicht unterstützt."});
  // This case and the next sit on either side of the width limit: 16384 still loads, 16385 is
  // refused.
  cases.push_back({"width 16384", rgb(16384), true, "Moment bitte..."});
  cases.push_back(
      {"width 16385", rgb(16385), false, "Bildbreite ist z.Zt. auf 16384 Pixel beschränkt."});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    store::ClrScr();
    store::StoreInit();
    std::string dos = Put("LOAD.TIF", c.file.Build());
    // The header has to be read before LoadImage, and it is accepted in all four cases, so a
    // refusal comes from LoadImage itself.
    ASSERT_TRUE(formats::ReadTiffHeader(dos));
    store::StuffKey(0x1C0D);
    // Set beforehand so that the check after a successful load shows LoadImage clearing it.
    store::ImageModified = true;
    bool ok = formats::LoadImage(dos, channel_);
    EXPECT_EQ(ok, c.loads);
    auto screen = Screen();
    bool shown = std::any_of(screen.begin(), screen.end(), [&](const std::string& r) {
      return r.find(c.text) != std::string::npos;
    });
    // The message may be on the screen, where it can be part of a row, or in LastErrorText, where
    // it must match whole. LastErrorText is in code page 437 and is converted for the comparison.
    EXPECT_TRUE(shown || cp437::ToUtf8(store::LastErrorText) == c.text) << c.text;
    if (ok) {
      EXPECT_FALSE(store::ImageModified);
      EXPECT_NE(std::find_if(screen.begin(), screen.end(),
                             [](const std::string& r) { return r.ends_with("Hilfe mit [F1]"); }),
                screen.end());
    }
  }
}

}  // namespace
