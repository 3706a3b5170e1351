// The fax codec against itself and against libtiff: every coding both ways
// on images whose runs cover every code word, the code words of a few
// known rows, and corrupt input that must fail cleanly.
#include <gtest/gtest.h>

#include <random>

#include "ccitt_libtiff.h"
#include "formats/ccitt_codec.h"

namespace {

using ccitt_peer::Bitmap;
using formats::CcittCoding;
using formats::CcittStatus;

// Rows of runs of random length; mean run lengths from 1 to thousands so
// that every terminating and makeup code appears; every fifth row repeats
// the row above, every seventh is shifted by a pixel or two.
Bitmap RandomRuns(int32_t width, int32_t height, uint32_t seed) {
  Bitmap b{width, height, {}};
  b.rows.assign(static_cast<size_t>(b.BytesPerRow()) * height, 0);
  std::mt19937 rng(seed);
  for (int32_t r = 0; r < height; ++r) {
    uint8_t* row = b.Row(r);
    if (r > 0 && r % 5 == 0) {
      std::copy(b.Row(r - 1), b.Row(r - 1) + b.BytesPerRow(), row);
      continue;
    }
    const int32_t meanRun = 1 << (rng() % 13);
    bool black = rng() % 2 == 0;
    int32_t x = 0;
    const int32_t shift = r % 7 == 0 ? static_cast<int32_t>(rng() % 3) + 1 : 0;
    while (x < width) {
      int32_t run = 1 + static_cast<int32_t>(rng() % (2 * meanRun));
      if (r % 7 == 0 && r > 0) run = std::min(run, 6);
      for (int32_t i = x; i < std::min(width, x + run + shift); ++i) {
        if (black) row[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
      }
      x += run + shift;
      black = !black;
    }
  }
  return b;
}

class VectorSink : public formats::CcittByteSink {
 public:
  bool Write(const uint8_t* bytes, uint32_t count) override {
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    return true;
  }
  std::vector<uint8_t> bytes_;
};

class CollectRows : public formats::CcittRowSink {
 public:
  explicit CollectRows(Bitmap& b) : b_(b) {}
  bool TakeRow(const uint8_t* row, int32_t r) override {
    std::copy(row, row + b_.BytesPerRow(), b_.Row(r));
    ++rows;
    return stopAfter < 0 || rows < stopAfter;
  }
  int32_t rows = 0;
  int32_t stopAfter = -1;

 private:
  Bitmap& b_;
};

struct Coding {
  const char* name;
  uint16_t compression;
  bool twoDimensional;
};

const Coding kCodings[] = {
    {"ModifiedHuffman", 2, false},
    {"Group3", 3, false},
    {"Group3TwoDim", 3, true},
    {"Group4", 4, false},
};

formats::CcittEncodeParams EncodeParams(const Coding& c, int32_t width) {
  formats::CcittEncodeParams p;
  p.width = width;
  formats::CcittCodingOf(c.compression, p.coding);
  p.twoDimensional = c.twoDimensional;
  return p;
}

std::vector<uint8_t> Encode(const Coding& c, const Bitmap& image) {
  formats::CcittEncoder encoder;
  VectorSink sink;
  EXPECT_TRUE(encoder.Begin(EncodeParams(c, image.width), sink));
  for (int32_t r = 0; r < image.height; ++r) EXPECT_TRUE(encoder.EncodeRow(image.Row(r)));
  EXPECT_TRUE(encoder.Finish());
  EXPECT_EQ(encoder.CodedBytes(), sink.bytes_.size());
  return sink.bytes_;
}

CcittStatus Decode(const Coding& c, const std::vector<uint8_t>& strip, Bitmap& out,
                   uint32_t bufferBytes = 8192) {
  formats::CcittParams p;
  p.width = out.width;
  formats::CcittCodingOf(c.compression, p.coding);
  p.twoDimensional = c.twoDimensional;
  formats::CcittDecoder decoder;
  EXPECT_TRUE(decoder.Begin(p));
  out.rows.assign(static_cast<size_t>(out.BytesPerRow()) * out.height, 0);
  formats::MemorySource source(strip);
  CollectRows sink(out);
  return decoder.DecodeStrip(source, out.height, sink, bufferBytes);
}

class CcittCodingTest : public ::testing::TestWithParam<Coding> {};

INSTANTIATE_TEST_SUITE_P(Codings, CcittCodingTest, ::testing::ValuesIn(kCodings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CcittCodingTest, LibtiffDecodesWhatWeEncode) {
  for (int32_t width : {1, 7, 64, 1728, 2561, 6000}) {
    const Bitmap image = ccitt_peer::Normalised(RandomRuns(width, 40, 1000 + width));
    const std::vector<uint8_t> strip = Encode(GetParam(), image);
    const uint32_t options = GetParam().twoDimensional ? 1 : 0;
    ccitt_peer::Decoded peer =
        ccitt_peer::LibtiffDecode(strip, width, image.height, GetParam().compression, options);
    ASSERT_TRUE(peer.ok) << "width " << width;
    EXPECT_EQ(peer.image.rows, image.rows) << "width " << width;
  }
}

TEST_P(CcittCodingTest, WeDecodeWhatLibtiffEncodes) {
  for (int32_t width : {1, 9, 63, 1728, 2600, 6000}) {
    const Bitmap image = ccitt_peer::Normalised(RandomRuns(width, 40, 2000 + width));
    const uint32_t options = GetParam().twoDimensional ? 1 : 0;
    const std::vector<uint8_t> strip =
        ccitt_peer::LibtiffEncode(image, GetParam().compression, options);
    ASSERT_FALSE(strip.empty());
    Bitmap decoded{width, image.height, {}};
    ASSERT_EQ(Decode(GetParam(), strip, decoded), CcittStatus::kOk) << "width " << width;
    EXPECT_EQ(decoded.rows, image.rows) << "width " << width;
  }
}

TEST_P(CcittCodingTest, SmallInputBlocksDecodeTheSame) {
  const Bitmap image = ccitt_peer::Normalised(RandomRuns(300, 30, 7));
  const std::vector<uint8_t> strip = Encode(GetParam(), image);
  Bitmap decoded{300, 30, {}};
  ASSERT_EQ(Decode(GetParam(), strip, decoded, 16), CcittStatus::kOk);
  EXPECT_EQ(decoded.rows, image.rows);
}

// Every strict prefix of a strip lacks bits of its last row.
TEST_P(CcittCodingTest, TruncatedStripFails) {
  const Bitmap image = ccitt_peer::Normalised(RandomRuns(200, 12, 11));
  std::vector<uint8_t> strip = Encode(GetParam(), image);
  // Our strips end with two EOLs (3 bytes); everything before them is needed.
  const size_t needed = strip.size() - 3;
  for (size_t cut = 0; cut + 1 < needed; cut += 1 + needed / 40) {
    std::vector<uint8_t> part(strip.begin(), strip.begin() + static_cast<ptrdiff_t>(cut));
    Bitmap decoded{200, 12, {}};
    EXPECT_EQ(Decode(GetParam(), part, decoded), CcittStatus::kBadData) << "cut " << cut;
  }
}

TEST_P(CcittCodingTest, SinkStopsTheStrip) {
  const Bitmap image = ccitt_peer::Normalised(RandomRuns(100, 10, 3));
  const std::vector<uint8_t> strip = Encode(GetParam(), image);
  formats::CcittParams p;
  p.width = 100;
  formats::CcittCodingOf(GetParam().compression, p.coding);
  p.twoDimensional = GetParam().twoDimensional;
  formats::CcittDecoder decoder;
  ASSERT_TRUE(decoder.Begin(p));
  Bitmap out{100, 10, std::vector<uint8_t>(130)};
  formats::MemorySource source(strip);
  CollectRows sink(out);
  sink.stopAfter = 4;
  EXPECT_EQ(decoder.DecodeStrip(source, 10, sink), CcittStatus::kStopped);
  EXPECT_EQ(sink.rows, 4);
}

// The bits of a strip as a string of 0 and 1.
std::string Bits(const std::vector<uint8_t>& bytes) {
  std::string s;
  for (uint8_t b : bytes) {
    for (int i = 7; i >= 0; --i) s += ((b >> i) & 1) ? '1' : '0';
  }
  return s;
}

std::vector<uint8_t> FromBits(std::string bits) {
  while (bits.size() % 8) bits += '0';
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < bits.size(); i += 8) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2)));
  }
  return bytes;
}

// Code words written apart by blanks, as one string of bits.
std::string Words(std::string spaced) {
  std::erase(spaced, ' ');
  return spaced;
}

Bitmap Blank(int32_t width, int32_t height) {
  Bitmap b{width, height, {}};
  b.rows.assign(static_cast<size_t>(b.BytesPerRow()) * height, 0);
  return b;
}

const std::string kEol = "000000000001";

TEST(CcittCodeWords, WhiteRowOf1728WithEol) {
  const std::vector<uint8_t> strip = Encode(kCodings[1], Blank(1728, 1));
  // EOL, makeup 1728, terminating 0; then the two closing EOLs.
  EXPECT_EQ(Bits(strip).substr(0, 12 + 9 + 8 + 24), kEol +
                                                        "010011011"
                                                        "00110101" +
                                                        kEol + kEol);
  Bitmap decoded{1728, 1, {}};
  EXPECT_EQ(Decode(kCodings[1], strip, decoded), CcittStatus::kOk);
  EXPECT_EQ(decoded.rows, Blank(1728, 1).rows);
}

TEST(CcittCodeWords, WhiteRunOf2561) {
  Bitmap image = Blank(2562, 1);
  image.Row(0)[2561 / 8] |= 0x80 >> (2561 % 8);
  const std::string bits = Bits(Encode(kCodings[0], image));
  // makeup 2560, white 1, black 1, then zeros to the byte boundary.
  EXPECT_EQ(bits.substr(0, 12 + 6 + 3),
            "000000011111"
            "000111"
            "010");
  EXPECT_EQ(bits.substr(21, 3), "000");
}

TEST(CcittCodeWords, Group4RowLikeTheOneAboveIsAllV0) {
  Bitmap image = Blank(64, 3);
  for (int32_t r = 0; r < 3; ++r) image.Row(r)[2] = 0x3C;  // black 18..21
  const std::string bits = Bits(Encode(kCodings[3], image));
  // Row 0 against white: horizontal (white 18, black 4) then V0 for the end.
  const std::string row0 =
      "001"
      "0100111"
      "011"
      "1";
  EXPECT_EQ(bits.substr(0, row0.size()), row0);
  // Rows 1 and 2: three V0 each (a1, a2 and the end of the row).
  EXPECT_EQ(bits.substr(row0.size(), 6), "111111");
  Bitmap decoded{64, 3, {}};
  EXPECT_EQ(Decode(kCodings[3], FromBits(bits), decoded), CcittStatus::kOk);
  EXPECT_EQ(decoded.rows, image.rows);
}

// A run that moves by d against the row above is coded vertically for
// |d| <= 3 (VL3 ... VR3, at its start and at its end) and horizontally
// beyond that.
TEST(CcittCodeWords, Group4ChoosesVerticalModeUpToThreePixels) {
  // Code words apart by blanks: H, white 16, black 8, then V0 for the end.
  const std::string row0 = Words("001 101010 000101 1");
  struct Case {
    int d;
    const char* row1;
  } cases[] = {
      {-4, "001 001000 000101 1"},  // H, white 12, black 8, V0
      {-3, "0000010 0000010 1"},    // VL3 twice
      {-2, "000010 000010 1"},     {-1, "010 010 1"},        {0, "1 1 1"}, {1, "011 011 1"},
      {2, "000011 000011 1"},      {3, "0000011 0000011 1"},  // VR3 twice
      {4, "001 0001000 000101 1"},                            // H, white 20, black 8, V0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    Bitmap image = Blank(64, 2);
    image.Row(0)[2] = 0xFF;  // black 16..23
    for (int32_t x = 16 + c.d; x < 24 + c.d; ++x) image.Row(1)[x / 8] |= 0x80 >> (x % 8);
    const std::string bits = Bits(Encode(kCodings[3], image));
    EXPECT_EQ(bits.substr(0, row0.size()), row0);
    const std::string row1 = Words(c.row1);
    EXPECT_EQ(bits.substr(row0.size(), row1.size()), row1);
    Bitmap decoded{64, 2, {}};
    EXPECT_EQ(Decode(kCodings[3], FromBits(bits), decoded), CcittStatus::kOk);
    EXPECT_EQ(decoded.rows, image.rows);
  }
}

TEST(CcittCodeWords, ModifiedHuffmanRowsStartOnBytes) {
  // Row 0: white 4, black 4 (1011 011), then fill; row 1 white 8 (10011).
  const std::vector<uint8_t> strip = FromBits(
      "1011"
      "011"
      "0"
      "10011");
  Bitmap decoded{8, 2, {}};
  ASSERT_EQ(Decode(kCodings[0], strip, decoded), CcittStatus::kOk);
  EXPECT_EQ(decoded.rows, (std::vector<uint8_t>{0x0F, 0x00}));
}

TEST(CcittCodeWords, Group3EolsAndFillBeforeRowsAreSkipped) {
  // EOL, fill to a byte boundary and EOL again, then white 8 twice.
  const std::vector<uint8_t> strip = FromBits(kEol + "0000" + kEol + "10011" + kEol + "10011");
  Bitmap decoded{8, 2, {}};
  ASSERT_EQ(Decode(kCodings[1], strip, decoded), CcittStatus::kOk);
  EXPECT_EQ(decoded.rows, (std::vector<uint8_t>{0x00, 0x00}));
}

// Horizontal mode may code empty runs: a white run of 0 before a black run
// at a0, a black run of 0 behind a white one. libtiff decodes them too.
TEST(CcittCodeWords, Group4EmptyRunsInHorizontalMode) {
  const std::string row0 =
      "001"
      "00110101"
      "011"  // H(white 0, black 4)
      "1";   // V0: to the end
  const std::string row1 =
      "001"
      "1011"
      "0000110111"  // H(white 4, black 0)
      "001"
      "0111"
      "10"  // H(white 2, black 3)
      "1";  // V0: to the end
  const std::vector<uint8_t> strip = FromBits(row0 + row1);
  const std::vector<uint8_t> expected{0xF0, 0x00, 0x03, 0x80};
  Bitmap decoded{16, 2, {}};
  ASSERT_EQ(Decode(kCodings[3], strip, decoded), CcittStatus::kOk);
  EXPECT_EQ(decoded.rows, expected);
  const ccitt_peer::Decoded peer = ccitt_peer::LibtiffDecode(strip, 16, 2, 4, 0);
  ASSERT_TRUE(peer.ok);
  EXPECT_EQ(peer.image.rows, expected);
}

// Hand-made strips that break the coding, for a row of 8 pixels.
struct BadStrip {
  const char* what;
  int coding;  // index into kCodings
  std::string bits;
  int32_t rows;
  CcittStatus expected;
};

const BadStrip kBadStrips[] = {
    {"run beyond the row", 0,
     "10100"
     "011",
     1, CcittStatus::kBadData},  // white 9
    {"makeup beyond the row", 0,
     "11011"
     "00110101",
     1, CcittStatus::kBadData},  // white 64
    {"EOL inside a row", 1, "0111" + kEol + "0011", 1, CcittStatus::kBadData},
    {"row too short for the data", 1, "0111", 1, CcittStatus::kBadData},  // white 2, then end
    {"no code matches", 0, "00000001111", 1, CcittStatus::kBadData},
    {"two-dimensional row without EOL", 2,
     "1"
     "10011",
     1, CcittStatus::kBadData},
    {"vertical beyond the row", 3, "0000011", 1, CcittStatus::kBadData},  // VR3 from b1 = 8
    {"vertical left of a0", 3,
     "001"
     "1000"
     "10"
     "0000010",
     1, CcittStatus::kBadData},  // H(white 3, black 3) then VL3 from b1 = 8
    {"extension code", 3, "0000001111", 1, CcittStatus::kExtension},
    {"eight zero bits", 3,
     "00000000"
     "1",
     1, CcittStatus::kExtension},
    {"second row missing", 3, "1", 2, CcittStatus::kBadData},
    {"empty strip", 3, "", 1, CcittStatus::kBadData},
    {"only EOLs", 1, kEol + kEol + kEol, 1, CcittStatus::kBadData},
};

TEST(CcittBadInput, FailsWithoutOverrun) {
  for (const BadStrip& b : kBadStrips) {
    Bitmap decoded{8, b.rows, {}};
    EXPECT_EQ(Decode(kCodings[b.coding], FromBits(b.bits), decoded), b.expected) << b.what;
  }
}

// Zero-length runs in horizontal mode, repeated without end, must not run
// past the change lists (each would otherwise add two changes at a0).
TEST(CcittBadInput, EndlessEmptyRunsStayInBounds) {
  std::string bits =
      "001"
      "1000"
      "0011";              // H: white 3, black 5 -> row of 8 ends
  std::string row2 = "1";  // V0: black from 3
  for (int i = 0; i < 2000; ++i)
    row2 +=
        "001"
        "0000110111"
        "00110101";  // H(black 0, white 0)
  Bitmap decoded{8, 2, {}};
  EXPECT_EQ(Decode(kCodings[3], FromBits(bits + row2), decoded), CcittStatus::kBadData);
  // The same in one-dimensional rows: the empty runs cancel and the row
  // still decodes to its real pixels.
  std::string oneDim;
  for (int i = 0; i < 2000; ++i)
    oneDim +=
        "00110101"
        "0000110111";
  oneDim += "10011";
  Bitmap row{8, 1, {}};
  EXPECT_EQ(Decode(kCodings[1], FromBits(oneDim), row), CcittStatus::kOk);
  EXPECT_EQ(row.rows, std::vector<uint8_t>{0x00});
}

}  // namespace
