// The TIFF and GIF LZW engines: round trips, strips written by libtiff,
// the code-width change points and corrupt code streams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "formats/lzw.h"
#include "libtiff_peer.h"

namespace formats {
namespace {

// Collects the rows the decoder delivers.
class CollectingIo : public TiffLzwIo {
 public:
  explicit CollectingIo(std::vector<uint8_t> strip) : strip_(std::move(strip)), source_(strip_) {}
  uint32_t Read(uint8_t* buffer, uint32_t count) override { return source_.Read(buffer, count); }
  bool WriteRow(const uint8_t* row, uint32_t length) override {
    if (refuseAfter >= 0 && rows >= refuseAfter) return false;
    out.insert(out.end(), row, row + length);
    ++rows;
    return true;
  }
  std::vector<uint8_t> out;
  int rows = 0;
  int refuseAfter = -1;

 private:
  std::vector<uint8_t> strip_;
  MemorySource source_;
};

struct Decoded {
  LzwError error;
  std::vector<uint8_t> bytes;
};

Decoded DecodeTiff(const std::vector<uint8_t>& strip, int32_t bytesPerRow, int32_t rows,
                   uint16_t predictor = 1, uint16_t samples = 1) {
  CollectingIo io(strip);
  TiffLzwDecoder d;
  TiffLzwParams p{bytesPerRow / samples, rows, bytesPerRow, predictor, samples, 1};
  EXPECT_TRUE(d.Begin(p, &io));
  LzwError e = d.DecodeStrip(static_cast<int64_t>(strip.size()));
  d.End();
  return {e, io.out};
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out(data.size() * 2 + 64);
  uint32_t length = static_cast<uint32_t>(out.size());
  EXPECT_TRUE(LzwEncodeBuffer(data.data(), out.data(), static_cast<uint32_t>(data.size()), length));
  out.resize(length);
  return out;
}

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng() % alphabet);
  return v;
}

// Reads MSB-first codes of the given widths from a strip.
std::vector<uint16_t> CodesAt(const std::vector<uint8_t>& strip, const std::vector<int>& widths) {
  std::vector<uint16_t> codes;
  size_t bit = 0;
  for (int w : widths) {
    uint16_t c = 0;
    for (int i = 0; i < w; ++i, ++bit) {
      c = static_cast<uint16_t>((c << 1) | ((strip[bit / 8] >> (7 - bit % 8)) & 1));
    }
    codes.push_back(c);
  }
  return codes;
}

// Packs codes most significant bit first, as a TIFF strip holds them.
std::vector<uint8_t> PackMsb(const std::vector<std::pair<int, int>>& codes) {
  std::vector<uint8_t> bytes;
  uint32_t acc = 0;
  int n = 0;
  for (auto [c, w] : codes) {
    acc = (acc << w) | static_cast<uint32_t>(c);
    n += w;
    while (n >= 8) {
      n -= 8;
      bytes.push_back(static_cast<uint8_t>(acc >> n));
    }
  }
  if (n) bytes.push_back(static_cast<uint8_t>(acc << (8 - n)));
  return bytes;
}

std::string Scratch(const char* name) {
  return ::testing::TempDir() + name + std::to_string(getpid()) + ".tif";
}

TEST(TiffLzw, OwnEncoderRoundTripsAcrossSizesAndContents) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases = {
      {"one byte", {42}},
      {"random", RandomBytes(70000, 1)},
      {"few symbols", RandomBytes(200000, 2, 4)},  // long strings, many table resets
      {"one value", std::vector<uint8_t>(100000, 7)},
  };
  for (const auto& c : cases) {
    auto strip = Encode(c.data);
    auto d = DecodeTiff(strip, static_cast<int32_t>(c.data.size()), 1);
    EXPECT_EQ(d.error, LzwError::kNone) << c.name;
    EXPECT_EQ(d.bytes, c.data) << c.name;
    // libtiff reads our strips too.
    EXPECT_EQ(
        peer::LibtiffDecodeLzwStrip(strip, static_cast<uint32_t>(c.data.size()), Scratch("own")),
        c.data)
        << c.name;
  }
}

TEST(TiffLzw, LibtiffStripsOfEveryLengthDecodeExactly) {
  // Every length from 1 to 3000 bytes ends the strip at every code count,
  // so the final code falls on each width change point (entries 510, 1022,
  // 2046), where encoders differ in the width of End of Information.
  auto random = RandomBytes(3000, 3);
  auto low = RandomBytes(9000, 4, 3);
  std::string scratch = Scratch("len");
  for (size_t n = 1; n <= 3000; ++n) {
    std::vector<uint8_t> data(random.begin(), random.begin() + n);
    auto strip = peer::LibtiffLzwStrip(data, 1, scratch);
    ASSERT_FALSE(strip.empty());
    auto d = DecodeTiff(strip, static_cast<int32_t>(n), 1);
    ASSERT_EQ(d.error, LzwError::kNone) << n;
    ASSERT_EQ(d.bytes, data) << "random, length " << n;
  }
  for (size_t n = 3000; n <= 9000; n += 7) {
    std::vector<uint8_t> data(low.begin(), low.begin() + n);
    auto strip = peer::LibtiffLzwStrip(data, 1, scratch);
    auto d = DecodeTiff(strip, static_cast<int32_t>(n), 1);
    ASSERT_EQ(d.bytes, data) << "low entropy, length " << n;
  }
}

TEST(TiffLzw, WidthGrowsAfterEntries510And1022) {
  // Distinct pairs only: every code is a root, so code k (counting from 0
  // after Clear) is the k-th input byte, and entry 258 + k - 1 is added
  // when code k is read.
  std::vector<uint8_t> data(1100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i * 7 + i / 256) % 256);
  auto strip = Encode(data);
  // Clear, then codes 1..253 at 9 bits, code 254 at 9 bits (entry 510 is
  // added after it), code 255 at 10 bits.
  std::vector<int> widths(1 + 254, 9);
  widths.push_back(10);
  auto codes = CodesAt(strip, widths);
  EXPECT_EQ(codes[0], 256);
  EXPECT_EQ(codes[254], data[253]);
  EXPECT_EQ(codes[255], data[254]);
  EXPECT_EQ(DecodeTiff(strip, static_cast<int32_t>(data.size()), 1).bytes, data);
}

TEST(TiffLzw, EncoderSendsClearWhenTheTableReaches4093) {
  // 4096 distinct pairs fill the table: ClearCode must appear again, at
  // 12 bits, followed by 9-bit codes.
  std::vector<uint8_t> data;
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) {
      data.push_back(static_cast<uint8_t>(a));
      data.push_back(static_cast<uint8_t>(b + 64));
    }
  }
  auto strip = Encode(data);
  // Walk the codes with the decoder's width rule up to the second Clear.
  size_t bit = 0;
  int next = 258, width = 9, clears = 0, codesBetween = 0, widthAtClear = 0;
  bool first = true;
  while (bit + width <= strip.size() * 8 && clears < 2) {
    int c = 0;
    for (int i = 0; i < width; ++i, ++bit) c = (c << 1) | ((strip[bit / 8] >> (7 - bit % 8)) & 1);
    if (c == 256) {
      widthAtClear = width;
      ++clears;
      next = 258, width = 9, first = true;
      continue;
    }
    if (clears == 1) ++codesBetween;
    if (!first && ++next == (1 << width) - 1 && width < 12) ++width;
    first = false;
  }
  bool cleared = clears == 2;
  EXPECT_EQ(widthAtClear, 12);
  EXPECT_EQ(codesBetween, 4093 - 258 + 1);  // one entry per code but the last
  EXPECT_TRUE(cleared);
  EXPECT_EQ(DecodeTiff(strip, static_cast<int32_t>(data.size()), 1).bytes, data);
}

// FNV-1a, 64 bits.
uint64_t Digest(const std::vector<uint8_t>& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

TEST(TiffLzw, EncoderOutputStaysByteForByteTheSame) {
  // Length and digest of the strips as the encoder wrote them when these
  // values were taken: a faster table must not change a single code (random
  // data resets the table every few thousand bytes, five symbols build long
  // strings across several resets).
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    size_t length;
    uint64_t digest;
  };
  const Case cases[] = {
      {"random", RandomBytes(30000, 11), 40960, 0x9a3081e459e03506ull},
      {"five symbols", RandomBytes(60000, 12, 5), 20852, 0x9945ea2dc1645f82ull},
  };
  for (int pass = 0; pass < 2; ++pass) {  // the second pass reuses the table
    for (const auto& c : cases) {
      auto strip = Encode(c.data);
      EXPECT_EQ(strip.size(), c.length) << c.name << ", pass " << pass;
      EXPECT_EQ(Digest(strip), c.digest) << c.name << ", pass " << pass;
    }
  }
}

TEST(TiffLzw, StripWithoutLeadingClearAndTheNextFreeCode) {
  // 'a', then 258 (the next free code: "aa"), then End.
  auto strip = PackMsb({{'a', 9}, {258, 9}, {257, 9}});
  auto d = DecodeTiff(strip, 3, 1);
  EXPECT_EQ(d.error, LzwError::kNone);
  EXPECT_EQ(d.bytes, (std::vector<uint8_t>{'a', 'a', 'a'}));
}

TEST(TiffLzw, CorruptCodeStreamsAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> strip;
  };
  const std::vector<Case> cases = {
      {"code above the next free code", PackMsb({{256, 9}, {97, 9}, {300, 9}, {257, 9}})},
      {"undefined code right after Clear", PackMsb({{256, 9}, {300, 9}, {257, 9}})},
      {"code two above the next free code", PackMsb({{256, 9}, {97, 9}, {259, 9}})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeTiff(c.strip, 16, 1).error, LzwError::kBadCode) << c.name;
  }
  // Random garbage never reads outside the table.
  for (unsigned seed = 0; seed < 200; ++seed) {
    auto junk = RandomBytes(300, seed);
    auto d = DecodeTiff(junk, 17, 40);
    EXPECT_LE(d.bytes.size(), 17u * 600);
  }
}

TEST(TiffLzw, ErrorsOfTheIoAreReported) {
  auto data = RandomBytes(5000, 9);
  auto strip = Encode(data);
  {
    CollectingIo io(strip);
    io.refuseAfter = 2;
    TiffLzwDecoder d;
    ASSERT_TRUE(d.Begin({100, 50, 100, 1, 1, 1}, &io));
    EXPECT_EQ(d.DecodeStrip(static_cast<int64_t>(strip.size())), LzwError::kStoreFull);
    d.End();
  }
  {
    // The byte count claims more than the source holds.
    std::vector<uint8_t> cut(strip.begin(), strip.begin() + 100);
    CollectingIo io(cut);
    TiffLzwDecoder d;
    ASSERT_TRUE(d.Begin({100, 50, 100, 1, 1, 1}, &io));
    EXPECT_EQ(d.DecodeStrip(static_cast<int64_t>(strip.size())), LzwError::kRead);
    d.End();
  }
}

TEST(TiffLzw, RowsAcrossStripsPredictorAndPartialRows) {
  // Two strips of 3 rows of 10 RGB pixels with predictor 2, one partial
  // row at the end.
  const int32_t width = 10, bpr = 30;
  auto image = RandomBytes(bpr * 6, 11);
  CollectingIo* io = nullptr;
  std::vector<uint8_t> strips;
  std::vector<size_t> sizes;
  for (int s = 0; s < 2; ++s) {
    std::vector<uint8_t> part(image.begin() + s * 3 * bpr, image.begin() + (s + 1) * 3 * bpr);
    for (int r = 0; r < 3; ++r) ApplyHorizontalDifferencing(part.data() + r * bpr, width, 3);
    if (s == 1) part.resize(part.size() - 20);  // the last row short by 20 bytes
    auto enc = Encode(part);
    sizes.push_back(enc.size());
    strips.insert(strips.end(), enc.begin(), enc.end());
  }
  CollectingIo collect(strips);
  io = &collect;
  TiffLzwDecoder d;
  ASSERT_TRUE(d.Begin({width, 6, bpr, 2, 3, 2}, io));
  EXPECT_EQ(d.DecodeStrip(static_cast<int64_t>(sizes[0])), LzwError::kNone);
  EXPECT_EQ(d.DecodeStrip(static_cast<int64_t>(sizes[1])), LzwError::kNone);
  EXPECT_EQ(io->rows, 5);
  EXPECT_EQ(d.End(), LzwError::kNone);
  ASSERT_EQ(io->out.size(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end() - 30, io->out.begin()));
  // The partial row keeps its 10 decoded bytes (3 pixels and a third) and
  // is padded with zeros.
  EXPECT_TRUE(std::equal(image.end() - 30, image.end() - 21, io->out.end() - 30));
  EXPECT_EQ(io->out.back(), 0);
}

TEST(TiffLzw, CmykRowsAreDeliveredAsRgb) {
  std::vector<uint8_t> cmyk = {0, 0, 0, 255, 255, 0, 0, 0};
  auto strip = Encode(cmyk);
  CollectingIo io(strip);
  TiffLzwDecoder d;
  ASSERT_TRUE(d.Begin({2, 1, 8, 1, 4, 5}, &io));
  EXPECT_EQ(d.DecodeStrip(static_cast<int64_t>(strip.size())), LzwError::kNone);
  d.End();
  EXPECT_EQ(io.out, (std::vector<uint8_t>{0, 0, 0, 0, 255, 255}));
}

TEST(HorizontalDifferencing, RoundTripsAndMatchesTheKnownRow) {
  std::vector<uint8_t> row = {10, 12, 11};
  ApplyHorizontalDifferencing(row.data(), 3, 1);
  EXPECT_EQ(row, (std::vector<uint8_t>{10, 2, 255}));
  UndoHorizontalDifferencing(row.data(), 3, 1);
  EXPECT_EQ(row, (std::vector<uint8_t>{10, 12, 11}));
  for (int samples : {1, 3, 4}) {
    auto data = RandomBytes(33 * samples, samples);
    auto copy = data;
    ApplyHorizontalDifferencing(copy.data(), 33, samples);
    EXPECT_NE(copy, data);
    UndoHorizontalDifferencing(copy.data(), 33, samples);
    EXPECT_EQ(copy, data) << samples;
  }
  // libtiff's predictor-2 strips decode to the original bytes.
  auto data = RandomBytes(999, 5, 16);
  auto strip = peer::LibtiffLzwStrip(data, 2, Scratch("pred"));
  EXPECT_EQ(DecodeTiff(strip, 999, 1, 2, 1).bytes, data);
}

// ---------------------------------------------------------------- GIF

struct GifResult {
  GifLzwError error;
  std::vector<uint8_t> pixels;
};

GifResult DecodeGif(const std::vector<uint8_t>& stream, uint8_t m, uint16_t rowLength) {
  MemorySource src(stream);
  GifResult r;
  r.error = GifLzwDecode(m, rowLength, src, [&](const uint8_t* row) {
    r.pixels.insert(r.pixels.end(), row, row + rowLength);
    return true;
  });
  return r;
}

std::vector<uint8_t> EncodeGif(const std::vector<uint8_t>& pixels, uint8_t m, int32_t width) {
  std::vector<uint8_t> out;
  int32_t height = static_cast<int32_t>(pixels.size()) / width;
  auto e = GifLzwEncode(
      m, width, height,
      [&](int32_t y, uint8_t* row) {
        std::copy_n(pixels.begin() + y * width, width, row);
        return true;
      },
      [&](const uint8_t* b, uint32_t n) {
        out.insert(out.end(), b, b + n);
        return true;
      });
  EXPECT_EQ(e, GifLzwError::kNone);
  return out;
}

TEST(GifLzw, RoundTripsForEveryCodeSize) {
  for (uint8_t m = 2; m <= 8; ++m) {
    for (int alphabet : {2, 1 << m}) {
      auto pixels = RandomBytes(97 * 203, m * 31 + alphabet, alphabet);
      auto stream = EncodeGif(pixels, m, 97);
      auto d = DecodeGif(stream, m, 97);
      EXPECT_EQ(d.error, GifLzwError::kNone) << int(m);
      EXPECT_EQ(d.pixels, pixels) << int(m) << " " << alphabet;
      EXPECT_EQ(stream.back(), 0);  // block terminator
    }
  }
}

// Reads the LSB-first codes of the data sub-blocks.
std::vector<uint16_t> GifCodes(const std::vector<uint8_t>& stream, const std::vector<int>& widths) {
  std::vector<uint8_t> data;
  for (size_t i = 0; i < stream.size() && stream[i] != 0; i += stream[i] + 1) {
    data.insert(data.end(), stream.begin() + i + 1, stream.begin() + i + 1 + stream[i]);
  }
  std::vector<uint16_t> codes;
  size_t bit = 0;
  for (int w : widths) {
    uint16_t c = 0;
    for (int i = 0; i < w; ++i, ++bit) c |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
    codes.push_back(c);
  }
  return codes;
}

TEST(GifLzw, CodeWidthsOfTheEncoder) {
  // m = 2: Clear 4 and End 5 in 3-bit codes.
  auto small = EncodeGif({1, 2, 3}, 2, 3);
  EXPECT_EQ(GifCodes(small, {3, 3, 3, 3, 3}), (std::vector<uint16_t>{4, 1, 2, 3, 5}));
  // m = 8: distinct pairs make every code a root; the 255th code after
  // Clear is still 9 bits, the next one 10.
  std::vector<uint8_t> pixels(600);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<uint8_t>((i * 7 + i / 256) % 256);
  auto stream = EncodeGif(pixels, 8, 600);
  std::vector<int> widths(256, 9);
  widths.push_back(10);
  auto codes = GifCodes(stream, widths);
  EXPECT_EQ(codes[0], 256);
  EXPECT_EQ(codes[255], pixels[254]);
  EXPECT_EQ(codes[256], pixels[255]);
}

TEST(GifLzw, EncoderClearsInsteadOfDefiningCode4095) {
  std::vector<uint8_t> pixels;
  for (int a = 0; a < 80; ++a) {
    for (int b = 0; b < 80; ++b) {
      pixels.push_back(static_cast<uint8_t>(a));
      pixels.push_back(static_cast<uint8_t>(b + 100));
    }
  }
  auto stream = EncodeGif(pixels, 8, 160);
  // Walk the codes with the decoder's width rule and find the second Clear.
  std::vector<uint8_t> data;
  for (size_t i = 0; i < stream.size() && stream[i] != 0; i += stream[i] + 1) {
    data.insert(data.end(), stream.begin() + i + 1, stream.begin() + i + 1 + stream[i]);
  }
  size_t bit = 0;
  int width = 9, next = 258, count = 0, nextAtClear = -1;
  bool first = true;
  while (bit + width <= data.size() * 8) {
    int c = 0;
    for (int i = 0; i < width; ++i, ++bit) c |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
    if (c == 256) {
      if (++count == 2) {
        nextAtClear = next;
        break;
      }
      width = 9, next = 258, first = true;
      continue;
    }
    if (!first && next < 4096) {
      ++next;
      if (next == (1 << width) && width < 12) ++width;
    }
    first = false;
  }
  EXPECT_EQ(nextAtClear, 4095);
  EXPECT_EQ(DecodeGif(stream, 8, 160).pixels, pixels);
}

TEST(GifLzw, DecoderEdgeCases) {
  // m = 2, codes of 3 bits LSB first: Clear(4) 1 6(=next free: "11") End(5).
  // bits: 100 100 011 101 -> 0b 101 011 100 100 read LSB first
  auto pack = [](const std::vector<std::pair<int, int>>& codes) {
    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    int n = 0;
    for (auto [c, w] : codes) {
      acc |= static_cast<uint32_t>(c) << n;
      n += w;
      while (n >= 8) {
        bytes.push_back(static_cast<uint8_t>(acc));
        acc >>= 8;
        n -= 8;
      }
    }
    if (n) bytes.push_back(static_cast<uint8_t>(acc));
    std::vector<uint8_t> stream = {static_cast<uint8_t>(bytes.size())};
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    stream.push_back(0);
    return stream;
  };
  auto kwk = DecodeGif(pack({{4, 3}, {1, 3}, {6, 3}, {5, 3}}), 2, 3);
  EXPECT_EQ(kwk.error, GifLzwError::kNone);
  EXPECT_EQ(kwk.pixels, (std::vector<uint8_t>{1, 1, 1}));
  // Data ending in a zero-length block without End: finishes cleanly.
  // (The fourth code fills the table for 3 bits, so the fifth has 4.)
  auto noEnd = DecodeGif(pack({{4, 3}, {2, 3}, {3, 3}, {1, 3}, {0, 4}}), 2, 4);
  EXPECT_EQ(noEnd.error, GifLzwError::kNone);
  EXPECT_EQ(noEnd.pixels, (std::vector<uint8_t>{2, 3, 1, 0}));
  // A code above the next free one meets an undefined entry.
  EXPECT_EQ(DecodeGif(pack({{4, 3}, {1, 3}, {7, 3}, {5, 3}}), 2, 4).error, GifLzwError::kBadCode);
  // The file ends inside the data.
  auto cut = pack({{4, 3}, {1, 3}, {2, 3}});
  cut.resize(2);
  cut[0] = 10;
  EXPECT_EQ(DecodeGif(cut, 2, 4).error, GifLzwError::kRead);
  // Garbage never reads outside the tables.
  for (unsigned seed = 0; seed < 200; ++seed) {
    auto junk = RandomBytes(400, seed);
    DecodeGif(junk, static_cast<uint8_t>(2 + seed % 7), 13);
  }
}

}  // namespace
}  // namespace formats
