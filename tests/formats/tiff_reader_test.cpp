// The TIFF reader on small files made for each behaviour: byte orders,
// header interpretation, palettes, the data conversions and damaged files.
#include "formats/tiff_reader.h"

#include <numeric>

#include "formats/lzw.h"
#include "formats/tiff_tags.h"
#include "machine/cp437.h"
#include "tiff_test_support.h"

namespace {

using tiff_testing::ReaderTest;
using tiff_testing::Recorder;
using tiff_testing::TiffBuilder;

// Bytes i * step modulo 256: with step 3, element 85 is 255 and element 86 is 258 - 256 = 2.
// Neighbours differ, so a shifted or lost byte shows up in a comparison.
std::vector<uint8_t> Ramp(size_t n, int step = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * step);
  return v;
}

// The output buffer leaves room for data that grows when packed: 210 bytes of input get 484. The
// variable n goes in as the capacity and comes back as the length used, to which the buffer is
// then cut.
std::vector<uint8_t> Lzw(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out(data.size() * 2 + 64);
  uint32_t n = static_cast<uint32_t>(out.size());
  EXPECT_TRUE(
      formats::LzwEncodeBuffer(data.data(), out.data(), static_cast<uint32_t>(data.size()), n));
  out.resize(n);
  return out;
}

// Matches a whole recorded line, not a part of one, so texts with umlauts must be given in code
// page 437.
bool Shown(const std::string& text) {
  return std::find(Recorder::lines.begin(), Recorder::lines.end(), text) != Recorder::lines.end();
}

// Runs both passes of the reader in one call. The passes share the global descriptor, and neither
// the store nor the Recorder is reset between loads, so tests that load more than once do that
// themselves where it matters.
class TiffReader : public ReaderTest {
 protected:
  // Header and data pass; false when either fails.
  bool Load(const std::string& name, const std::vector<uint8_t>& file) {
    // The data pass relies on what the header pass left in the store's globals, so it runs only if
    // that one succeeded.
    std::string dos = Put(name, file);
    return formats::ReadTiffHeader(dos) && formats::ReadTiffImage(dos, channel_);
  }
};

TEST_F(TiffReader, ByteOrdersAndTheVersionWord) {
  auto pixels = Ramp(12);
  for (bool motorola : {false, true}) {
    // Drops the lines of the previous round, so that lines.at(0) below belongs to this load.
    Recorder::Reset();
    ASSERT_TRUE(Load("ORDER.TIF", TiffBuilder(motorola).Image(4, 3, 8, 1, 1, pixels).Build()));
    EXPECT_EQ(store::ImageDesc.MotorolaOrder, motorola);
    EXPECT_EQ(Recorder::lines.at(0),
              motorola ? "Filetyp: MM, Version: 42" : "Filetyp: II, Version: 42");
    EXPECT_EQ(StoreBytes(), pixels);
  }
  // "MX" is taken as Motorola; its version word then decides.
  auto file = TiffBuilder(true).Image(4, 3, 8, 1, 1, pixels).Build();
  file[1] = 'X';
  std::string dos = Put("MX.TIF", file);
  EXPECT_TRUE(formats::ReadTiffHeader(dos));
  // In Motorola order the version word 42 is stored as 00 2A at bytes 2 and 3, so this raises it
  // to 43.
  file[3] = 43;
  dos = Put("MX43.TIF", file);
  EXPECT_FALSE(formats::ReadTiffHeader(dos));
  EXPECT_EQ(store::LastErrorText, dos + " ist keine TIFF-Datei!");
}

TEST_F(TiffReader, HeaderFieldsDefaultsAndResolutionUnits) {
  TiffBuilder b;
  b.Image(5, 2, 8, 1, 1, Ramp(10)).Rational(282, 118, 1).Short(296, {3});
  b.Ascii(315, "Ada").Ascii(305, "Zeichner 2.0").Ascii(270, "Bild");
  ASSERT_TRUE(formats::ReadTiffHeader(Put("RES.TIF", b.Build())));
  // A reference to the global descriptor: after the second header pass below, d shows the new
  // file's values.
  const auto& d = store::ImageDesc;
  EXPECT_EQ(d.XResNum, 11800);
  EXPECT_EQ(d.XResDen, 254);
  // YResolution absent: 96/1, scaled by the unit like the other.
  EXPECT_EQ(d.YResNum, 9600);
  EXPECT_EQ(d.YResDen, 254);
  EXPECT_EQ(d.Artist, "Ada");
  EXPECT_EQ(d.Software, "Zeichner 2.0");
  EXPECT_EQ(d.Description, "Bild");
  EXPECT_EQ(d.Compression, 1);
  EXPECT_EQ(d.BytesPerRow, 5);
  EXPECT_EQ(d.StripsPerPlane, 1);
  // Image() writes eight tags, and the resolution, its unit and the three texts add five.
  EXPECT_EQ(d.TagCount, 13);
  // RowsPerStrip above the height is cut to the height.
  TiffBuilder big;
  // Long() replaces the value 2 that Image() has just set for the same tag.
  big.Image(5, 2, 8, 1, 1, Ramp(10)).Long(278, {1000});
  ASSERT_TRUE(formats::ReadTiffHeader(Put("RPS.TIF", big.Build())));
  EXPECT_EQ(d.RowsPerStrip, 2);
  // No resolution tags here, so the default of 96 stays unscaled.
  EXPECT_EQ(d.XResNum, 96);
}

TEST_F(TiffReader, BitsPerSampleChecks) {
  TiffBuilder same;
  same.Image(2, 2, 8, 3, 2, Ramp(12));
  ASSERT_TRUE(formats::ReadTiffHeader(Put("SAME.TIF", same.Build())));
  // Image() writes one value per sample, here 8, 8, 8. Equal values are folded into one.
  EXPECT_EQ(store::ImageDesc.BitsPerSample, 8);

  TiffBuilder differ;
  differ.Image(2, 2, 8, 3, 2, Ramp(12)).Short(258, {8, 8, 16});
  // The refusal waits for a key, so one must be in the buffer before the call.
  store::StuffKey(0x1C0D);
  Recorder::Reset();
  EXPECT_FALSE(formats::ReadTiffHeader(Put("DIFF.TIF", differ.Build())));
  EXPECT_EQ(std::count(Recorder::lines.begin(), Recorder::lines.end(),
                       "Unterschiedliche BitsPerSample nicht unterstützt!"_cp437.Str()),
            1);
  EXPECT_TRUE(Shown("Weiter mit beliebiger Taste..."));
  // The exact reason is only shown as a line; the error text kept for the caller is the general
  // one.
  EXPECT_EQ(store::LastErrorText, "Fehler in TIFF-Header.");

  // A count that differs from SamplesPerPixel asks; no refuses.
  TiffBuilder count;
  // One value for three samples.
  count.Image(2, 2, 8, 3, 2, Ramp(12)).Short(258, {8});
  store::StuffKey(0x1C0D);
  // Reset also empties the scripted answers, and without one the Recorder says "no".
  Recorder::Reset();
  EXPECT_FALSE(formats::ReadTiffHeader(Put("COUNT.TIF", count.Build())));
  EXPECT_EQ(Recorder::questions.at(0), "Datei entspricht nicht TIFF-Konvention! Weiter");
  Recorder::Reset();
  Recorder::answers = {true};
  EXPECT_TRUE(formats::ReadTiffHeader(Put("COUNT.TIF", count.Build())));
}

TEST_F(TiffReader, GreyPalettes) {
  struct Case {
    uint16_t bits, photometric;
    std::vector<uint8_t> expected;  // the grey of each entry
  };
  std::vector<uint8_t> identity(256), fourBit(16);
  std::iota(identity.begin(), identity.end(), 0);
  // Steps of 17 spread 16 greys over the full range: 15 * 17 = 255.
  for (int i = 0; i < 16; ++i) fourBit[i] = static_cast<uint8_t>(17 * i);
  // For 1-bit WhiteIsZero the black entry is expected as 1, not 0, as in the 8-bit case further
  // down.
  const std::vector<Case> cases = {
      {1, 0, {255, 1}},
      {1, 1, {0, 255}},
      {8, 1, identity},
      {4, 1, fourBit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, photometric " << c.photometric);
    TiffBuilder b;
    // Only the header pass runs, so the pixel values do not matter. Eight bytes cover the deepest
    // case, 8 pixels of 8 bits.
    b.Image(8, 1, c.bits, 1, c.photometric, std::vector<uint8_t>(8));
    ASSERT_TRUE(formats::ReadTiffHeader(Put("GREY.TIF", b.Build())));
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const auto& p = store::Palette[i];
      ASSERT_EQ(p.r, c.expected[i]) << "entry " << i;
      ASSERT_TRUE(p.g == p.r && p.b == p.r);
    }
  }
  // 8-bit WhiteIsZero runs from white down to 1 (never 0), without rising.
  TiffBuilder white;
  white.Image(8, 1, 8, 1, 0, std::vector<uint8_t>(8));
  ASSERT_TRUE(formats::ReadTiffHeader(Put("WHITE.TIF", white.Build())));
  EXPECT_EQ(store::Palette[0].r, 255);
  EXPECT_EQ(store::Palette[1].r, 254);
  EXPECT_EQ(store::Palette[254].r, 1);
  EXPECT_EQ(store::Palette[255].r, 1);
  // Equal neighbours are allowed because entries 254 and 255 are both 1.
  for (int i = 1; i < 256; ++i) ASSERT_LE(store::Palette[i].r, store::Palette[i - 1].r) << i;

  // A grey response curve makes a palette image of its greys.
  TiffBuilder curve;
  std::vector<uint32_t> densities = {2000, 1000, 500, 0};  // optical densities / 1000
  // 0x1B is 00 01 10 11 in bits, the four pixels 0, 1, 2 and 3. The curve has one density for each
  // of the four values that 2 bits can take.
  curve.Image(4, 1, 2, 1, 1, {0x1B}).Short(291, densities);
  Recorder::Reset();
  ASSERT_TRUE(formats::ReadTiffHeader(Put("CURVE.TIF", curve.Build())));
  EXPECT_TRUE(Shown("Anpassungskurve für Graustufen gefunden."_cp437.Str()));
  EXPECT_EQ(store::ImageDesc.Photometric, 3);
  // The results are rounded to the nearest grey: 2.55 gives 3, 25.5 gives 26 and 80.6 gives 81.
  // Density 0 leaves the full 255.
  EXPECT_EQ(store::Palette[0].r, 3);   // 255 / 10^2
  EXPECT_EQ(store::Palette[1].r, 26);  // 255 / 10
  EXPECT_EQ(store::Palette[2].r, 81);  // 255 / 10^0.5
  EXPECT_EQ(store::Palette[3].r, 255);
}

TEST_F(TiffReader, ColourMaps) {
  // A TIFF colour map stores all reds, then all greens, then all blues. With 2 bits that is four
  // of each, starting at 0, 4 and 8.
  std::vector<uint32_t> map(3 * 4);
  // The reds and greens of one map use different scales, so the reader has to pick the byte for
  // each colour separately. Entry 3 has red 0x3300, read as 0x33, and green 30, read as 30.
  for (int i = 0; i < 4; ++i) {
    map[i] = 0x1100u * i;  // 16-bit reds: high bytes used
    map[4 + i] = 10u * i;  // 8-bit greens: low bytes used
    map[8 + i] = 0xFF00u - 0x100u * i;
  }
  TiffBuilder b;
  b.Image(4, 1, 2, 1, 3, {0x1B}).Short(320, map);
  ASSERT_TRUE(formats::ReadTiffHeader(Put("MAP.TIF", b.Build())));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(store::Palette[i].r, 0x11 * i);
    EXPECT_EQ(store::Palette[i].g, 10 * i);
    EXPECT_EQ(store::Palette[i].b, 0xFF - i);
  }
  // A map for 8 bits on a 2-bit image does not match its depth.
  TiffBuilder wrong;
  // Nine values make three entries per colour, while 2 bits need four per colour, twelve in all.
  wrong.Image(4, 1, 2, 1, 3, {0x1B}).Short(320, std::vector<uint32_t>(9, 0));
  EXPECT_FALSE(formats::ReadTiffHeader(Put("WRONG.TIF", wrong.Build())));
  EXPECT_EQ(store::LastErrorText, "Falsches Palettenformat");
  // No map at all.
  TiffBuilder none;
  none.Image(4, 1, 2, 1, 3, {0x1B});
  // Unlike the wrong size above, an absent map ends in the general header error, so a key is
  // queued as for the other failures of that kind.
  store::StuffKey(0x1C0D);
  EXPECT_FALSE(formats::ReadTiffHeader(Put("NOMAP.TIF", none.Build())));
  EXPECT_EQ(store::LastErrorText, "Fehler in TIFF-Header.");
}

TEST_F(TiffReader, DataConversions) {
  // CMYK becomes RGB after the user agrees.
  TiffBuilder cmyk;
  // Two pixels in the order C, M, Y, K. Full black alone must give 0, 0, 0; full cyan alone takes
  // away only the red and gives 0, 255, 255.
  cmyk.Image(2, 1, 8, 4, 5, {0, 0, 0, 255, 255, 0, 0, 0});
  Recorder::answers = {true};
  ASSERT_TRUE(Load("CMYK.TIF", cmyk.Build()));
  EXPECT_EQ(Recorder::questions.at(0), "Farbumwandlung noch fehlerhaft. Weiter\a");
  EXPECT_EQ(StoreBytes(), (std::vector<uint8_t>{0, 0, 0, 0, 255, 255}));
  // The data pass rewrites the descriptor to fit the converted rows: a row of 2 * 4 = 8 bytes
  // becomes 2 * 3 = 6.
  EXPECT_EQ(store::ImageDesc.Photometric, 2);
  EXPECT_EQ(store::ImageDesc.SamplesPerPixel, 3);
  EXPECT_EQ(store::ImageDesc.BytesPerRow, 6);
  // With no answer queued the question gets a "no", and the load must fail with a text.
  Recorder::Reset();
  EXPECT_FALSE(Load("CMYK.TIF", cmyk.Build()));
  EXPECT_EQ(store::LastErrorText, "Nicht korrekt unterstütztes Format"_cp437.Str());

  // FillOrder 2: the bits of each byte are reversed and the tag goes.
  TiffBuilder fill;
  // Reversed, 00000001 becomes 10000000, so 0x01 turns into 0x80 and 0x80 into 0x01.
  fill.Image(16, 1, 1, 1, 1, {0x01, 0x80}).Short(266, {2});
  ASSERT_TRUE(Load("FILL.TIF", fill.Build()));
  EXPECT_EQ(StoreBytes(), (std::vector<uint8_t>{0x80, 0x01}));
  store::TiffTagEntry e;
  EXPECT_FALSE(formats::FindTag(266, e));
  // The descriptor must describe the rows as they now stand in the store, no longer as they were
  // in the file.
  EXPECT_EQ(store::ImageDesc.FillOrder, 1);

  // Four planes of 1-bit samples: one 4-bit pixel per nibble, plane 3 on top.
  TiffBuilder four;
  std::vector<uint8_t> planes = {0b10000000, 0b01000000, 0b00000000, 0b11000000};
  // Built tag by tag, since Image() lays out strips for a single plane only.
  four.Long(256, {2}).Long(257, {1}).Short(258, {1, 1, 1, 1}).Short(262, {2}).Short(277, {4});
  // One row per strip and four planes give four strips of one byte each. Because Image() was not
  // called, the offsets are written as given.
  four.Short(284, {2}).Long(278, {1}).Long(279, {1, 1, 1, 1});
  four.Data(planes).Long(273, {8, 9, 10, 11});  // the data starts behind the 8-byte header
  ASSERT_TRUE(Load("FOUR.TIF", four.Build()));
  EXPECT_EQ(store::ImageDesc.BitsPerSample, 4);
  // Each plane's row is one byte, which has room for 8 pixels. Packed to 4 bits these take 8
  // nibbles, or 4 bytes, although only the first two pixels carry data. Pixel 0 goes into the high
  // nibble, so 1001b and 1010b give 0x9A.
  EXPECT_EQ(store::ImageDesc.BytesPerRow, 4);
  // Pixel 0: planes 0 and 3 set = 1001b; pixel 1: planes 1 and 3 = 1010b.
  EXPECT_EQ(StoreBytes(), (std::vector<uint8_t>{0x9A, 0, 0, 0}));
}

TEST_F(TiffReader, LzwStripsWithAndWithoutDamage) {
  auto pixels = Ramp(30 * 7, 3);
  TiffBuilder good;
  // Image() is given no data, but its single strip offset still points at the data start. Data()
  // then supplies the packed strip, and tag 279 must be set again because Image() counted the 210
  // unpacked bytes.
  good.Image(30, 7, 8, 1, 1, {}, 7).Short(259, {5});
  auto strip = Lzw(pixels);
  good.Data(strip).Long(279, {static_cast<uint32_t>(strip.size())});
  ASSERT_TRUE(Load("LZW.TIF", good.Build()));
  EXPECT_EQ(StoreBytes(), pixels);
  uint32_t got = 0;
  uint8_t probe;
  store::Channels[channel_].ChannelSeek(store::ImageStart);
  store::Channels[channel_].ChannelRead(&probe, 1, got);  // the store again, not the file
  EXPECT_EQ(probe, pixels[0]);

  // A code outside the table: the question decides.
  std::vector<uint8_t> bad = {0x80, 0x4B, 0x00, 0x00};  // Clear, then code 300
  // Codes start 9 bits wide, highest bit first. The bits 10000000 01001011 00... split into
  // 100000000 = 256, the Clear code, and 100101100 = 300, which cannot be in a table that has just
  // been cleared.
  TiffBuilder broken;
  broken.Image(30, 7, 8, 1, 1, {}, 7).Short(259, {5}).Data(bad).Long(279, {4});
  Recorder::answers = {false};
  EXPECT_FALSE(Load("BAD.TIF", broken.Build()));
  EXPECT_EQ(store::LastErrorText, "Fehler in LZW-Kodierung");
  EXPECT_EQ(Recorder::questions.back(), "Fehler in LZW-Kodierung. Weiter");
  Recorder::answers = {true};
  // Sets up the store anew, so that nothing the refused load left behind counts in the bytes
  // compared below.
  store::StoreInit();
  ASSERT_TRUE(Load("BAD.TIF", broken.Build()));
  // Going on after the error must still yield all 7 rows of 30 bytes, with zeros where nothing
  // could be decoded.
  EXPECT_EQ(StoreBytes(), std::vector<uint8_t>(30 * 7, 0));  // all rows kept in place
}

TEST_F(TiffReader, DamagedFilesFailWithAText) {
  auto pixels = Ramp(40 * 10);
  TiffBuilder base;
  // Ten rows of 40 bytes in strips of three rows: 120, 120, 120 and 40 bytes. The cases below
  // count on these four strips.
  base.Image(40, 10, 8, 1, 1, pixels, 3);
  const auto valid = base.Build();
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* error;  // the text, or nullptr for "any text"
  };
  std::vector<Case> cases;
  {
    // Each case changes a copy of the base file, and setting a tag replaces its old value, so the
    // rest of the file stays valid.
    TiffBuilder b(base);
    // The copy keeps treating offsets as relative to the data, so the third strip lands at 100008
    // in a file of about 500 bytes.
    b.Long(273, {8, 128, 100000, 8});
    cases.push_back({"strip offset past the end", b.Build(), "Lesefehler"});
  }
  {
    TiffBuilder b(base);
    b.Long(278, {0});
    cases.push_back({"RowsPerStrip 0", b.Build(), "Fehler in TIFF-Header."});
  }
  {
    TiffBuilder b(base);
    // Sixty further tags on top of the base's eight make 68.
    for (uint16_t t = 0; t < 60; ++t) b.Short(static_cast<uint16_t>(40000 + t), {1});
    cases.push_back(
        {"more than 64 tags", b.Build(), "Mehr als 64 TIFF-Tags werden nicht unterstützt!"});
  }
  {
    TiffBuilder b;
    // One row per strip turns 16384 rows into 16384 strips, one above the limit. No pixel data is
    // needed, since the file is refused for its strip count.
    b.Long(256, {1}).Long(257, {16384}).Short(258, {8}).Short(262, {1}).Long(278, {1});
    b.Long(273, std::vector<uint32_t>(16384, 8)).Long(279, std::vector<uint32_t>(16384, 1));
    cases.push_back(
        {"more than 16383 strips", b.Build(), "Mehr als 16383 Streifen werden nicht unterstützt!"});
  }
  {
    TiffBuilder b(base);
    b.Long(273, {8, 128});
    cases.push_back(
        {"fewer offsets than strips", b.Build(), "Datei entspricht nicht TIFF-Konvention!"});
  }
  {
    TiffBuilder b(base);
    // One byte count for four strips.
    b.Long(279, {120});
    cases.push_back(
        {"fewer byte counts than strips", b.Build(), "Datei entspricht nicht TIFF-Konvention!"});
  }
  {
    TiffBuilder b(base);
    // The ramp bytes serve as fax code. One bit per sample is needed to reach the decoder at all,
    // since fax data with 8 bits is refused for its depth, as the next case shows.
    b.Short(259, {3}).Short(258, {1});
    cases.push_back({"fax data that does not decode", b.Build(), "Fehler in Datenkodierung."});
  }
  {
    // Fax rows are bilevel: 8-bit samples would leave rows shorter than
    // the descriptor's.
    TiffBuilder b(base);
    b.Short(259, {4});
    cases.push_back({"fax data of 8-bit samples", b.Build(), "Farbtiefe wird nicht unterstützt"});
  }
  {
    TiffBuilder b(base);
    b.Short(259, {6});
    cases.push_back({"JPEG", b.Build(), "Kompressionsart nicht unterstützt."});
  }
  {
    TiffBuilder b(base);
    // With photometric 2 the depth itself is named as the reason. The next case keeps the base's
    // grey and ends in the general header error instead.
    b.Short(258, {16}).Short(262, {2});
    cases.push_back({"16-bit samples", b.Build(), "Farbtiefe wird nicht unterstützt"});
  }
  {
    TiffBuilder b(base);
    b.Short(258, {16});
    cases.push_back({"16-bit grey", b.Build(), "Fehler in TIFF-Header."});
  }
  {
    TiffBuilder b(base);
    b.Remove(257);
    cases.push_back({"no ImageLength", b.Build(), "Fehler in TIFF-Header."});
  }
  {
    TiffBuilder b(base);
    b.Remove(273);
    cases.push_back({"no StripOffsets", b.Build(), "Fehler in TIFF-Header."});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Some of the failures wait for a key and some do not, so a few are queued for each case and
    // the unused ones are flushed at the end of the round.
    for (int i = 0; i < 4; ++i) store::StuffKey(0x1C0D);  // for the key waits
    // Cleared so that a text from the previous case cannot pass for this one's.
    store::LastErrorText.clear();
    EXPECT_FALSE(Load("DAMAGED.TIF", c.file));
    EXPECT_EQ(store::LastErrorText, cp437::FromUtf8(c.error));
    store::FlushKeys();
  }
  // Every truncation of a valid file fails cleanly or reads (the end of the
  // file is not needed when the directory comes first).
  for (size_t n = 0; n < valid.size(); ++n) {
    std::vector<uint8_t> cut(valid.begin(), valid.begin() + n);
    store::StoreInit();
    store::LastErrorText.clear();
    for (int i = 0; i < 4; ++i) store::StuffKey(0x1C0D);
    // A cut file that still loads is accepted. Required is only that a failed load leaves a text
    // for the user.
    if (!Load("CUT.TIF", cut)) {
      EXPECT_FALSE(store::LastErrorText.empty()) << "cut at " << n;
    }
    store::FlushKeys();
  }
}

TEST_F(TiffReader, DirectoryChainThatLoopsEndsTheChoice) {
  TiffBuilder b;
  b.Image(4, 1, 8, 1, 1, Ramp(4));
  auto file = b.Build();
  // The next-IFD field points back at the directory itself.
  uint32_t ifd = file[4] | file[5] << 8;
  // Writes the offset in Intel order over the zero that ended the chain. NextIfdField() is valid
  // here only because Build() has already run.
  for (int i = 0; i < 4; ++i) file[b.NextIfdField() + i] = static_cast<uint8_t>(ifd >> (8 * i));
  Recorder::answers = {true, true, true};
  EXPECT_TRUE(formats::ReadTiffHeader(Put("LOOP.TIF", file)));
  // The looping entry must not count as a further image. If it did, the queued "yes" answers would
  // be used up by skip questions.
  EXPECT_TRUE(Recorder::questions.empty());
}

TEST_F(TiffReader, WidthLimitOfTheDataPass) {
  for (uint32_t width : {16384u, 16385u}) {
    // At 1 bit per pixel the two widths need 2048 and 2049 bytes per row, so the limit is tested
    // exactly at its edge.
    SCOPED_TRACE(width);
    TiffBuilder b;
    b.Image(width, 1, 1, 1, 1, std::vector<uint8_t>((width + 7) / 8, 0xAA));
    store::StoreInit();
    bool ok = Load("WIDE.TIF", b.Build());
    EXPECT_EQ(ok, width == 16384) << store::LastErrorText;
    if (ok) {
      EXPECT_EQ(StoreBytes(), std::vector<uint8_t>(2048, 0xAA));
    } else {
      EXPECT_EQ(store::LastErrorText,
                "Bildbreite ist z.Zt. auf 16384 Pixel beschränkt."_cp437.Str());
    }
  }
}

class TiffReaderSmallHeap : public ReaderTest {
 protected:
  TiffReaderSmallHeap() : ReaderTest(8ull << 20) {}
};

TEST_F(TiffReaderSmallHeap, BuffersThatDoNotFitTheHeap) {
  TiffBuilder b;
  // Two rows of 3000 bytes each.
  b.Image(3000, 2, 8, 1, 1, std::vector<uint8_t>(6000, 1));
  std::string dos = Put("ROWS.TIF", b.Build());
  ASSERT_TRUE(formats::ReadTiffHeader(dos));
  machine::Heap& heap = m_.Pc().ProgramHeap();
  // Capacity minus free space is what is in use, so exactly 2000 bytes stay free, too few for one
  // row. The heap shrinks only after the header pass, so that the data pass is the one to fail.
  heap.SetCapacity(heap.Capacity() - heap.TotalFree() + 2000);
  EXPECT_FALSE(formats::ReadTiffImage(dos, channel_));
  EXPECT_EQ(store::LastErrorText, "Nicht genügend Speicher"_cp437.Str());
  // With 1 MB more, the same file must load, which shows that the failed pass left the reader
  // usable.
  heap.SetCapacity(heap.Capacity() + (1 << 20));
  EXPECT_TRUE(formats::ReadTiffHeader(dos) && formats::ReadTiffImage(dos, channel_));
}

TEST_F(TiffReaderSmallHeap, RowsThatDoNotFitTheStore) {
  store::SwapLimit = 0;
  // 16 MB of rows in one LZW strip of zeros.
  const uint32_t width = 4096, height = 4096;
  std::vector<uint8_t> zeros(size_t{width} * height, 0);
  auto strip = Lzw(zeros);
  TiffBuilder b;
  // The rows come to 16777216 bytes, twice the 8 MB heap of this fixture, while the file stays
  // small because a run of zeros packs well.
  b.Image(width, height, 8, 1, 1, {}, height).Short(259, {5}).Data(strip);
  b.Long(279, {static_cast<uint32_t>(strip.size())});
  std::string dos = Put("HUGE.TIF", b.Build());
  ASSERT_TRUE(formats::ReadTiffHeader(dos));
  // The header pass accepts the size; the lack of room shows only when the rows are stored.
  EXPECT_FALSE(formats::ReadTiffImage(dos, channel_));
  EXPECT_EQ(store::LastErrorText, "Zuwenig EMS/XMS- oder Plattenspeicher.");
}

}  // namespace
