// The PCX and BMP writers: every kind of image they take opens in Pillow,
// ImageMagick and netpbm with its pixels and reads back through our readers
// identically; the coding rules, header fields and refusals hold.
#include <cstdlib>
#include <sstream>

#include "formats/bmp_reader.h"
#include "formats/bmp_rle.h"
#include "formats/bmp_writer.h"
#include "formats/pcx_codec.h"
#include "formats/pcx_reader.h"
#include "formats/pcx_writer.h"
#include "pcx_bmp_support.h"
#include "store/channels.h"
#include "tiff_test_support.h"

namespace {

using pcx_bmp_testing::ReadHost;
using tiff_testing::ReaderTest;

struct Kind {
  const char* label;
  uint16_t bits, samples, photometric;
};
// Every depth and interpretation the save dialog hands to the writers.
constexpr Kind kKinds[] = {
    {"bilevel", 1, 1, 1},
    {"bilevel-white-is-zero", 1, 1, 0},
    {"cga", 2, 1, 3},
    {"16-colours", 4, 1, 3},
    {"16-greys", 4, 1, 1},
    {"grey", 8, 1, 1},
    {"grey-white-is-zero", 8, 1, 0},
    {"palette", 8, 1, 3},
    {"rgb", 8, 3, 2},
};

class WriterTest : public ReaderTest {
 protected:
  // Puts an image of the kind into the store: pixels that differ along both
  // axes, a palette of distinct colours.
  void MakeImage(const Kind& k, int width = 37, int height = 11) {
    auto& d = store::ImageDesc;
    store::StoreInit();
    store::ResetImageDesc();
    d.Width = width;
    d.Height = height;
    d.BitsPerSample = k.bits;
    d.SamplesPerPixel = k.samples;
    d.Photometric = k.photometric;
    d.MaxSampleValue = static_cast<uint16_t>((1 << k.bits) - 1);
    d.BytesPerRow = (width * k.bits * k.samples + 7) / 8;
    d.XResNum = d.YResNum = 150;
    d.XResDen = d.YResDen = 1;
    for (int i = 0; i < 256; ++i) {
      store::Palette[i] = {static_cast<uint8_t>(i * 41 + 7), static_cast<uint8_t>(255 - i * 3),
                           static_cast<uint8_t>(i * 97)};
    }
    if (k.photometric <= 1) {
      for (int i = 0; i <= d.MaxSampleValue; ++i) {
        const int level = k.photometric == 1 ? i : d.MaxSampleValue - i;
        const uint8_t v = static_cast<uint8_t>(level * 255 / d.MaxSampleValue);
        store::Palette[i] = {v, v, v};
      }
    }
    rows_.assign(static_cast<size_t>(height) * d.BytesPerRow, 0);
    for (size_t i = 0; i < rows_.size(); ++i) {
      rows_[i] = static_cast<uint8_t>((i * 37 + i / 7) ^ (i / static_cast<size_t>(d.BytesPerRow)));
    }
    store::ImageStart = store::StorePos();
    uint32_t written = 0;
    store::StoreWrite(rows_.data(), static_cast<uint32_t>(rows_.size()), written);
    store::ImageEnd = store::StorePos();
    ASSERT_EQ(written, rows_.size());
    desc_ = d;
  }
  // The pixels the image shows, as R, G, B.
  std::vector<uint8_t> ShownPixels() { return pcx_bmp_testing::ExpandToRgb(rows_); }

  std::filesystem::path Host(const std::string& name) { return m_.Dir().Path() / name; }

  // Decodes a file with a peer; false when the peer cannot.
  bool PeerDecode(const std::string& peer, const std::string& name, std::vector<uint8_t>& rgb) {
    const std::string command = "/usr/bin/python3 " + std::string(QUOLL_SOURCE_DIR) +
                                "/tests/formats/peer_decode.py " + peer + " '" +
                                Host(name).string() + "' '" + Host(name + ".rgb").string() +
                                "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    rgb = ReadHost(Host(name + ".rgb"));
    return true;
  }

  std::vector<uint8_t> rows_;
  store::ImageDescRecord desc_;
};

TEST_F(WriterTest, EveryKindOpensInThePeersAndReadsBackIdentically) {
  for (bool pcx : {true, false}) {
    int n = 0;
    for (const Kind& k : kKinds) {
      if (!pcx && k.bits == 2) continue;  // refused, see below
      SCOPED_TRACE(std::string(k.label) + (pcx ? " as PCX" : " as BMP"));
      MakeImage(k);
      const std::vector<uint8_t> shown = ShownPixels();
      const std::string name = "kind" + std::to_string(++n) + (pcx ? ".pcx" : ".bmp");
      const std::string dos = DosName(Host(name));
      ASSERT_TRUE(pcx ? formats::WritePcx(dos, channel_) : formats::WriteBmp(dos, channel_))
          << store::LastErrorText;

      // A one-plane 2-bit PCX is a CGA picture, whose colours are fixed: only
      // its pixel values travel.
      if (k.bits != 2) {
        for (std::string peer : {"pillow", "imagemagick", "netpbm"}) {
          // ImageMagick shows every 1-bit PCX inverted, netpbm's and
          // Pillow's own files too; those two agree with the pixels.
          if (pcx && k.bits == 1 && peer == "imagemagick") continue;
          std::vector<uint8_t> rgb;
          ASSERT_TRUE(PeerDecode(peer, name, rgb)) << peer;
          EXPECT_EQ(rgb, shown) << peer;
        }
      }

      store::StoreInit();
      ASSERT_TRUE(pcx_bmp_testing::ReadImageFile(dos, channel_)) << store::LastErrorText;
      const auto& d = store::ImageDesc;
      EXPECT_EQ(d.Width, desc_.Width);
      EXPECT_EQ(d.Height, desc_.Height);
      EXPECT_EQ(d.BitsPerSample, desc_.BitsPerSample);
      EXPECT_EQ(d.SamplesPerPixel, desc_.SamplesPerPixel);
      EXPECT_EQ(d.XResNum, 150);
      const std::vector<uint8_t> back = StoreBytes();
      if (pcx && k.bits == 1 && k.photometric == 0) {
        // Written with 1 as white, so it comes back BlackIsZero, inverted.
        EXPECT_EQ(d.Photometric, 1);
        EXPECT_EQ(pcx_bmp_testing::ExpandToRgb(back), shown);
      } else if (k.bits == 2) {
        EXPECT_EQ(pcx_bmp_testing::Indices(back), pcx_bmp_testing::Indices(rows_));
      } else {
        EXPECT_EQ(back, rows_);
        EXPECT_EQ(pcx_bmp_testing::ExpandToRgb(back), shown);
      }
    }
  }
}

TEST_F(WriterTest, PcxHeaderAndPlanes) {
  struct Case {
    int kind;
    uint8_t version, bitsPerPlane, planes;
    uint16_t paletteInfo;
  };
  // 16 colours as four 1-bit planes of version 2; greys say so.
  const Case cases[] = {{0, 5, 1, 1, 1}, {3, 2, 1, 4, 1}, {4, 2, 1, 4, 2},
                        {5, 5, 8, 1, 2}, {7, 5, 8, 1, 1}, {8, 5, 8, 3, 1}};
  for (const Case& c : cases) {
    const Kind& k = kKinds[c.kind];
    SCOPED_TRACE(k.label);
    MakeImage(k);
    ASSERT_TRUE(formats::WritePcx(DosName(Host("h.pcx")), channel_));
    const std::vector<uint8_t> f = ReadHost(Host("h.pcx"));
    ASSERT_GT(f.size(), 128u);
    EXPECT_EQ(f[0], 10);
    EXPECT_EQ(f[1], c.version);
    EXPECT_EQ(f[2], 1);
    EXPECT_EQ(f[3], c.bitsPerPlane);
    EXPECT_EQ(f[8] | f[9] << 8, 36);    // xmax
    EXPECT_EQ(f[10] | f[11] << 8, 10);  // ymax
    EXPECT_EQ(f[12] | f[13] << 8, 150);
    EXPECT_EQ(f[65], c.planes);
    EXPECT_EQ(f[66] | f[67] << 8, (37 * c.bitsPerPlane + 7) / 8);  // not made even
    EXPECT_EQ(f[68] | f[69] << 8, c.paletteInfo);
    const bool tail = c.bitsPerPlane == 8 && c.planes == 1;
    EXPECT_EQ(f.size() > 128 + 769 && f[f.size() - 769] == 12, tail);
    if (tail) {
      const store::Rgb& last = store::Palette[255];
      EXPECT_EQ((std::vector<uint8_t>(f.end() - 3, f.end())),
                (std::vector<uint8_t>{last.r, last.g, last.b}));
    }
  }
}

TEST_F(WriterTest, PcxRunsAreAtMost63AndEndAtEveryLine) {
  struct Case {
    std::vector<uint8_t> line, coded;
  };
  const Case cases[] = {
      {std::vector<uint8_t>(100, 7), {0xC0 | 63, 7, 0xC0 | 37, 7}},
      {{200}, {193, 200}},
      {{191, 192, 5, 5}, {191, 193, 192, 194, 5}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out(formats::PcxEncodeBound(static_cast<uint32_t>(c.line.size())) + 1);
    out.resize(
        formats::PcxEncodeLine(c.line.data(), static_cast<uint32_t>(c.line.size()), out.data()));
    EXPECT_EQ(out, c.coded);
  }
  // A row of one colour in three 8-bit planes: each plane line is its own run.
  MakeImage(kKinds[8], 5, 1);
  std::vector<uint8_t> grey(15, 9);
  store::StoreSeek(store::ImageStart);
  uint32_t written = 0;
  store::StoreWrite(grey.data(), 15, written);
  ASSERT_TRUE(formats::WritePcx(DosName(Host("run.pcx")), channel_));
  const std::vector<uint8_t> f = ReadHost(Host("run.pcx"));
  EXPECT_EQ((std::vector<uint8_t>(f.begin() + 128, f.end())),
            (std::vector<uint8_t>{0xC5, 9, 0xC5, 9, 0xC5, 9}));
}

// The decoders read ahead through a buffer: a count byte, a run or an
// escape split between two fills must decode as when it is not.
TEST(RunDecoders, RowsDoNotDependOnTheReadAheadBuffer) {
  std::vector<uint8_t> lines;
  for (int i = 0; i < 600; ++i) lines.push_back(static_cast<uint8_t>(i % 7 == 0 ? 200 : i / 9 % 5));
  std::vector<uint8_t> coded(formats::PcxEncodeBound(600));
  coded.resize(formats::PcxEncodeLine(lines.data(), 600, coded.data()));
  // A run that goes on from one 51-byte line into the next.
  coded.insert(coded.begin(), {0xC0 | 63, 3});
  lines.insert(lines.begin(), 63, 3);
  // Rows of width 6, bottom first: runs and an odd literal with its pad, a
  // short row, a delta right 1 and up 1, end of bitmap.
  const std::vector<uint8_t> rle = {3, 1, 0, 3, 7, 8, 9, 0, 0, 0, 2,
                                    2, 0, 0, 0, 2, 1, 1, 1, 4, 0, 1};
  for (uint32_t bufferBytes : {1u, 2u, 3u, 7u, 8192u}) {
    SCOPED_TRACE(bufferBytes);
    std::vector<uint8_t> buffer(bufferBytes);
    formats::MemorySource pcxSource(coded);
    formats::PcxRunDecoder pcx(pcxSource, buffer.data(), bufferBytes);
    std::vector<uint8_t> decoded(663);
    for (size_t at = 0; at < decoded.size(); at += 51) ASSERT_TRUE(pcx.Decode(&decoded[at], 51));
    EXPECT_EQ(decoded, lines);
    uint8_t more;
    EXPECT_FALSE(pcx.Decode(&more, 1));

    formats::MemorySource rleSource(rle);
    formats::Rle8Decoder rows(rleSource, buffer.data(), bufferBytes, 6, 4);
    std::vector<uint8_t> row(static_cast<size_t>(rows.RowBytes())), all;
    for (int r = 0; r < 4; ++r) {
      ASSERT_EQ(rows.NextRow(row.data()), formats::Rle8Decoder::Result::kOk) << r;
      all.insert(all.end(), row.begin(), row.begin() + 6);
    }
    EXPECT_EQ(all, (std::vector<uint8_t>{1, 1, 1, 7, 8, 9, 2, 2, 0, 0, 0, 0,
                                         0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0}));
  }
}

TEST_F(WriterTest, BmpHeaderStrideAndResolution) {
  MakeImage(kKinds[8], 3, 2);
  store::ImageDesc.XResNum = 300;
  store::ImageDesc.YResNum = 96;
  ASSERT_TRUE(formats::WriteBmp(DosName(Host("s.bmp")), channel_));
  const std::vector<uint8_t> f = ReadHost(Host("s.bmp"));
  auto u32 = [&f](size_t at) {
    return static_cast<uint32_t>(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | f[at + 3] << 24);
  };
  ASSERT_EQ(f.size(), 54u + 2 * 12);  // a stride of 12 bytes for 9 bytes of pixels
  EXPECT_EQ(u32(2), f.size());
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(38), 11811u);  // 300 x 10000 / 254 = 11811.02
  EXPECT_EQ(u32(42), 3780u);
  // The bottom row comes first, blue first, padded with zero.
  EXPECT_EQ((std::vector<uint8_t>(f.begin() + 54, f.begin() + 66)),
            (std::vector<uint8_t>{rows_[11], rows_[10], rows_[9], rows_[14], rows_[13], rows_[12],
                                  rows_[17], rows_[16], rows_[15], 0, 0, 0}));
  EXPECT_EQ(formats::PixelsPerMetre(72, 1), 2835);
  EXPECT_EQ(formats::PixelsPerMetre(0, 0), 3780);
}

TEST_F(WriterTest, DepthsTheFormatsHaveNotAreRefusedAndWriteNothing) {
  MakeImage(kKinds[2]);  // 2 bits
  EXPECT_FALSE(formats::WriteBmp(DosName(Host("two.bmp")), channel_));
  EXPECT_EQ(store::LastErrorText, "Farbtiefe wird nicht unterst\x81tzt");
  store::ImageDesc.SamplesPerPixel = 4;  // CMYK-like samples reach neither writer
  EXPECT_FALSE(formats::WritePcx(DosName(Host("four.pcx")), channel_));
  EXPECT_EQ(store::LastErrorText, "Farbtiefe wird nicht unterst\x81tzt");
  EXPECT_FALSE(std::filesystem::exists(Host("two.bmp")));
  EXPECT_FALSE(std::filesystem::exists(Host("four.pcx")));
}

TEST_F(WriterTest, AFailedWriteLeavesTheOldFileAndNoTemporaryOne) {
  // Rows the store does not hold: the write fails after the file was begun.
  MakeImage(kKinds[7]);
  pcx_bmp_testing::WriteHost(Host("old.pcx"), {1, 2, 3});
  pcx_bmp_testing::WriteHost(Host("old.bmp"), {1, 2, 3});
  store::ImageStart = store::ImageEnd;
  for (bool pcx : {true, false}) {
    const std::string name = pcx ? "old.pcx" : "old.bmp";
    store::LastErrorText.clear();
    EXPECT_FALSE(pcx ? formats::WritePcx(DosName(Host(name)), channel_)
                     : formats::WriteBmp(DosName(Host(name)), channel_));
    EXPECT_EQ(store::LastErrorText, "Lesefehler");
    EXPECT_EQ(ReadHost(Host(name)), (std::vector<uint8_t>{1, 2, 3}));
  }
  // Nothing but the two old files: no temporary file is left.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(m_.Dir().Path())) {
    files += e.is_regular_file();
  }
  EXPECT_EQ(files, 2);
}

}  // namespace
