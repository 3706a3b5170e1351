// TIFF files as third-party writers and damaged copies leave them: tag
// counts and types that do not fit the tag, BitsPerSample beyond the
// samples, unsigned and huge resolutions, images that claim more rows than
// the store can hold, LZW of the coding before 1992, and the grey response
// curve of one image that must not reach the next.
#include <map>
#include <numeric>

#include "formats/lzw.h"
#include "formats/tiff_reader.h"
#include "libtiff_peer.h"
#include "machine/cp437.h"
#include "store/line_store.h"
#include "tiff_test_support.h"

namespace {

using tiff_testing::ReaderTest;
using tiff_testing::Recorder;
using tiff_testing::TiffBuilder;

const std::string kQuestion = "Datei entspricht nicht TIFF-Konvention! Weiter";

std::vector<uint8_t> Ramp(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7);
  return v;
}

class TiffWild : public ReaderTest {
 protected:
  bool Load(const std::string& dos) {
    return formats::ReadTiffHeader(dos) && formats::ReadTiffImage(dos, channel_);
  }
  size_t Asked(const std::string& question) const {
    return static_cast<size_t>(
        std::count(Recorder::questions.begin(), Recorder::questions.end(), question));
  }
};

// A tag whose count or type does not fit asks once whether to go on; yes
// reads the first value of an integer tag (or the default), no refuses.
TEST_F(TiffWild, TagsOfTheWrongCountOrTypeAskOnce) {
  struct Case {
    const char* what;
    std::function<void(TiffBuilder&)> change;
    std::function<bool()> readAsOnYes;
  };
  const auto& d = store::ImageDesc;
  const std::vector<Case> cases = {
      {"Compression of three values at an offset",
       [](TiffBuilder& b) {
         b.Short(259, {32773, 1, 1});
       },
       [&] { return d.Compression == 32773; }},
      {"Photometric as a LONG pair",
       [](TiffBuilder& b) {
         b.Long(262, {0, 2});
       },
       [&] { return d.Photometric == 0; }},
      {"SamplesPerPixel of no values", [](TiffBuilder& b) { b.Short(277, {}); },
       [&] { return d.SamplesPerPixel == 1; }},
      {"RowsPerStrip as text", [](TiffBuilder& b) { b.Ascii(278, "12"); },
       [&] { return d.RowsPerStrip == 6; }},
      {"XResolution as SHORT", [](TiffBuilder& b) { b.Short(282, {300}); },
       [&] { return d.XResNum == 96 && d.XResDen == 1; }},
      {"two of them",
       [](TiffBuilder& b) {
         b.Short(259, {1, 1}).Long(284, {1, 1});
       },
       [&] { return d.Compression == 1 && d.PlanarConfig == 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TiffBuilder b;
    b.Image(4, 6, 8, 1, 1, Ramp(24));
    c.change(b);
    const std::string dos = Put("COUNT.TIF", b.Build());
    Recorder::Reset();
    Recorder::answers = {true};
    ASSERT_TRUE(formats::ReadTiffHeader(dos)) << store::LastErrorText;
    EXPECT_EQ(Asked(kQuestion), 1u);
    EXPECT_TRUE(c.readAsOnYes());
    Recorder::Reset();
    store::StuffKey(0x1C0D);  // the key wait of the format error
    EXPECT_FALSE(formats::ReadTiffHeader(dos));
    EXPECT_EQ(store::LastErrorText, "Fehler in TIFF-Header.");
    store::FlushKeys();
  }
}

TEST_F(TiffWild, BitsPerSampleBeyondTheSamplesAreNotCompared) {
  TiffBuilder b;
  b.Image(2, 2, 8, 3, 2, Ramp(12)).Short(258, {8, 8, 8, 1});
  const std::string dos = Put("BPS.TIF", b.Build());
  Recorder::answers = {true};
  ASSERT_TRUE(Load(dos)) << store::LastErrorText;
  EXPECT_EQ(Asked(kQuestion), 1u);
  EXPECT_EQ(store::ImageDesc.BitsPerSample, 8);
  EXPECT_EQ(StoreBytes(), Ramp(12));
  // A difference among the first three still refuses.
  b.Short(258, {8, 1, 8, 8});
  Recorder::Reset();
  Recorder::answers = {true};
  store::StuffKey(0x1C0D);
  EXPECT_FALSE(formats::ReadTiffHeader(Put("BPS2.TIF", b.Build())));
  EXPECT_EQ(store::LastErrorText, "Fehler in TIFF-Header.");
}

// Rationals are unsigned; what does not fit the descriptor's signed fraction
// keeps its value as near as it can; a zero denominator leaves the default.
TEST_F(TiffWild, ResolutionsUnsignedAndInRange) {
  struct Case {
    uint32_t num, den;
    uint16_t unit;
    int32_t expectNum, expectDen;
  };
  const Case cases[] = {
      {300, 1, 2, 300, 1},
      {300, 1, 3, 30000, 254},
      {0xC0000000u, 1, 2, 2147483647, 1},  // read signed: negative
      {3000000000u, 7, 2, 2142857143, 5},  // 3e9 / 7, the denominator shrunk to fit
      {2000000000u, 3, 3, 2099737533, 8},  // 2e11 / 762 per inch
      {720, 0, 2, 96, 1},                  // no resolution
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.num << "/" << c.den << " unit " << c.unit);
    TiffBuilder b;
    b.Image(2, 2, 8, 1, 1, Ramp(4)).Rational(282, c.num, c.den).Short(296, {c.unit});
    ASSERT_TRUE(formats::ReadTiffHeader(Put("RES.TIF", b.Build())));
    const auto& d = store::ImageDesc;
    EXPECT_EQ(d.XResNum, c.expectNum);
    EXPECT_EQ(d.XResDen, c.expectDen);
    EXPECT_GT(d.XResNum, 0);
    EXPECT_GT(d.XResDen, 0);
    const double shown = static_cast<double>(d.XResNum) / d.XResDen;
    const double real = c.den == 0 ? 96.0 : c.num * (c.unit == 3 ? 100.0 / 254 : 1.0) / c.den;
    if (real < 2147483647.0) {
      EXPECT_NEAR(shown, real, real * 1e-6);
    }
  }
}

// FillOrder 2 reverses the bits of the file's bytes before anything else,
// so that the extra samples are dropped from pixels in their real order.
TEST_F(TiffWild, ExtraSamplesOfReversedBytes) {
  const uint8_t kReversedNibbles[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  std::vector<uint8_t> file;  // 4-bit grey and 4-bit alpha a pixel, bits reversed
  for (int i = 0; i < 6 * 2; ++i) {
    const int grey = (i * 5) & 15, alpha = 15 - grey;
    file.push_back(static_cast<uint8_t>(kReversedNibbles[alpha] << 4 | kReversedNibbles[grey]));
  }
  TiffBuilder b;
  b.Image(6, 2, 4, 2, 1, file).Short(266, {2}).Short(338, {2});
  ASSERT_TRUE(Load(Put("FILL.TIF", b.Build())));
  const auto libtiff = peer::LibtiffDecode((m_.Dir().Path() / "FILL.TIF").string(), 0);
  ASSERT_TRUE(libtiff.ok) << libtiff.error;
  EXPECT_EQ(store::ImageDesc.BytesPerRow, 3);
  EXPECT_EQ(StoreBytes(), libtiff.rows);
  EXPECT_EQ(StoreBytes(), (std::vector<uint8_t>{0x05, 0xAF, 0x49, 0xE3, 0x8D, 0x27}));
}

// A file claiming far more rows than heap and swap can take is refused
// before a row is stored, however little data it has.
TEST_F(TiffWild, ImagesTooLargeForTheStoreAreRefusedAtOnce) {
  store::SwapLimit = 0;  // the heap of 256 MB only
  std::vector<uint8_t> zeros(16384 * 4, 0);
  std::vector<uint8_t> strip(zeros.size() * 2);
  uint32_t n = static_cast<uint32_t>(strip.size());
  ASSERT_TRUE(
      formats::LzwEncodeBuffer(zeros.data(), strip.data(), static_cast<uint32_t>(zeros.size()), n));
  strip.resize(n);
  TiffBuilder b;
  b.Image(16384, 65535, 8, 1, 1, {}, 65535).Short(259, {5}).Data(strip);
  b.Long(279, {n});
  const std::string dos = Put("BOMB.TIF", b.Build());
  ASSERT_TRUE(formats::ReadTiffHeader(dos));
  EXPECT_FALSE(formats::ReadTiffImage(dos, channel_));
  EXPECT_EQ(store::LastErrorText, "Zuwenig EMS/XMS- oder Plattenspeicher.");
  EXPECT_EQ(store::StoreContents().heapPages, 0);
  EXPECT_EQ(store::StoreSize(), 0);
}

// The LZW coding of writers before 1992: codes least significant bit first,
// the width growing only when the next free code needs it. Written here as
// such an encoder did, checked against libtiff, which still reads it.
std::vector<uint8_t> OldStyleLzw(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  uint64_t bits = 0;
  int count = 0, width = 9;
  auto put = [&](uint32_t code) {
    bits |= uint64_t{code} << count;
    count += width;
    while (count >= 8) {
      out.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
  uint32_t next = 258;
  put(256);
  uint32_t w = data.at(0);
  for (size_t i = 1; i < data.size(); ++i) {
    auto it = table.find({w, data[i]});
    if (it != table.end()) {
      w = it->second;
      continue;
    }
    put(w);
    if (next > (1u << width) - 1 && width < 12) ++width;
    table[{w, data[i]}] = next++;
    w = data[i];
  }
  put(w);
  put(257);
  if (count > 0) out.push_back(static_cast<uint8_t>(bits));
  return out;
}

TEST_F(TiffWild, OldStyleLzwReadsAsLibtiffReadsIt) {
  // Two strips of 40 x 40 with varied bytes: widths up to 12 bits.
  const uint32_t width = 40, rows = 40, height = 80;
  std::vector<uint8_t> pixels(width * height);
  uint32_t seed = 7;
  for (auto& p : pixels) {
    seed = seed * 1103515245u + 12345u;
    p = static_cast<uint8_t>((seed >> 16) % 53);
  }
  const auto first = OldStyleLzw({pixels.begin(), pixels.begin() + width * rows});
  const auto second = OldStyleLzw({pixels.begin() + width * rows, pixels.end()});
  ASSERT_EQ(first[0], 0);
  ASSERT_EQ(first[1] & 1, 1);
  std::vector<uint8_t> data = first;
  data.insert(data.end(), second.begin(), second.end());
  TiffBuilder b;
  b.Image(width, height, 8, 1, 1, {}, rows).Short(259, {5}).Data(data);
  b.Long(273, {0, static_cast<uint32_t>(first.size())});
  b.Long(279, {static_cast<uint32_t>(first.size()), static_cast<uint32_t>(second.size())});
  const std::string dos = Put("OLDLZW.TIF", b.Build());
  const auto libtiff = peer::LibtiffDecode((m_.Dir().Path() / "OLDLZW.TIF").string(), 0);
  ASSERT_TRUE(libtiff.ok) << libtiff.error;
  ASSERT_EQ(libtiff.rows, pixels);
  ASSERT_TRUE(Load(dos)) << store::LastErrorText;
  EXPECT_TRUE(Recorder::questions.empty());
  EXPECT_EQ(StoreBytes(), pixels);
}

TEST_F(TiffWild, DamagedLzwStripsAskOncePerImage) {
  const std::vector<uint8_t> bad = {0x80, 0x4B, 0x00, 0x00};  // Clear, then code 300
  std::vector<uint8_t> data;
  for (int s = 0; s < 5; ++s) data.insert(data.end(), bad.begin(), bad.end());
  TiffBuilder b;
  b.Image(8, 10, 8, 1, 1, {}, 2).Short(259, {5}).Data(data);
  b.Long(273, {0, 4, 8, 12, 16}).Long(279, {4, 4, 4, 4, 4});
  Recorder::answers = {true};
  ASSERT_TRUE(Load(Put("DAMAGED.TIF", b.Build())));
  EXPECT_EQ(Asked("Fehler in LZW-Kodierung. Weiter"), 1u);
  EXPECT_EQ(StoreBytes(), std::vector<uint8_t>(80, 0));
}

// A grey response curve applies only with one value per grey level; the
// curve of one image never fills in the next one's.
TEST_F(TiffWild, GreyCurvesOfTheWrongSizeLeaveTheDefault) {
  std::vector<uint8_t> identity(256);
  std::iota(identity.begin(), identity.end(), 0);
  auto greys = [] {
    std::vector<uint8_t> g;
    for (int i = 0; i < 256; ++i) g.push_back(store::Palette[i].r);
    return g;
  };
  // The first image: a full curve of high densities (all nearly black).
  TiffBuilder dark;
  dark.Image(16, 16, 8, 1, 1, identity).Short(291, std::vector<uint32_t>(256, 3000));
  ASSERT_TRUE(Load(Put("DARK.TIF", dark.Build())));
  EXPECT_EQ(store::ImageDesc.Photometric, 3);
  EXPECT_EQ(greys()[255], 0);
  // The second: a curve of two values for 256 levels, then one whose values
  // would be negative densities. Both show their pixels as libtiff does: the
  // grey of each value is the value.
  struct Case {
    const char* what;
    std::vector<uint32_t> curve;
  };
  const Case cases[] = {
      {"short curve", {2000, 0}},
      {"negative densities", std::vector<uint32_t>(256, 40000)},
      {"long curve", std::vector<uint32_t>(300, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TiffBuilder b;
    b.Image(16, 16, 8, 1, 1, identity).Short(291, c.curve);
    Recorder::Reset();
    store::StoreInit();
    const std::string dos = Put("SECOND.TIF", b.Build());
    ASSERT_TRUE(Load(dos));
    EXPECT_EQ(store::ImageDesc.Photometric, 1);
    EXPECT_EQ(greys(), identity);
    const auto libtiff = peer::LibtiffDecode((m_.Dir().Path() / "SECOND.TIF").string(), 0);
    ASSERT_TRUE(libtiff.ok);
    std::vector<uint8_t> shown;
    for (uint8_t v : StoreBytes()) shown.push_back(store::Palette[v].r);
    EXPECT_EQ(shown, libtiff.rows);
  }
}

}  // namespace
