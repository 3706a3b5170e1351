// The GIF reader on small files built here: the version line, the blocks it
// skips and refuses, the depth rule and the two-colour classification, the
// interlace passes, and every failure with its German text.
#include "formats/gif_reader.h"

#include "fuzz_seeds.h"
#include "gif_test_support.h"
#include "machine/cp437.h"
#include "tiff_test_support.h"

namespace {

using gif_testing::BuildGif;
using gif_testing::Extension;
using gif_testing::GifSpec;
using tiff_testing::ReaderTest;
using tiff_testing::Recorder;

// The modulo keeps each index inside a table of that many entries, and i / 5 shifts the pattern
// every five pixels: with 16 entries, pixel 5 is (35 + 1) % 16 = 4.
std::vector<uint8_t> Ramp(size_t n, int modulo) {
  std::vector<uint8_t> px(n);
  for (size_t i = 0; i < n; ++i) px[i] = static_cast<uint8_t>((i * 7 + i / 5) % modulo);
  return px;
}

// Components wrap at 256, so entry 86 has red 258 - 256 = 2. Green falls by one per entry, which
// keeps up to 256 entries distinct.
std::vector<uint8_t> Table(int entries) {
  std::vector<uint8_t> t;
  for (int i = 0; i < entries; ++i)
    t.insert(t.end(), {static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i),
                       static_cast<uint8_t>(i * 11)});
  return t;
}

// The code size is given apart from the table size, because a two-entry table is used with code
// size 2. The pixels are limited to `entries`, so a test that swaps in a larger table has to
// refill them to use its new entries.
GifSpec Image(int width, int height, int entries, uint8_t m) {
  GifSpec g;
  g.width = width;
  g.height = height;
  g.globalTable = Table(entries);
  g.minimumCodeSize = m;
  g.pixels = Ramp(static_cast<size_t>(width) * height, entries);
  return g;
}

class GifReaderTest : public ReaderTest {
 protected:
  // Both passes; false with LastErrorText from whichever failed.
  bool Load(const std::vector<uint8_t>& file) {
    const std::string dos = Put("IMAGE.GIF", file);
    return formats::ReadGifHeader(dos) && formats::ReadGifImage(dos, channel_);
  }
  // The layout comes from the global descriptor, so the result belongs to the latest Load and
  // means something only if that succeeded.
  std::vector<uint8_t> Pixels() {
    const auto& d = store::ImageDesc;
    return gif_testing::UnpackRows(StoreBytes(), d.Width, d.Height, d.BitsPerSample, d.BytesPerRow);
  }
};

TEST_F(GifReaderTest, DepthRuleGivesThePackedLayoutAndThePalette) {
  struct Case {
    int entries;
    uint8_t m;
    uint16_t bits;
  };
  // Code sizes 2 to 4 are stored at 4 bits and 5 to 8 at 8 bits. A four-entry table thus takes 4
  // bits per pixel, not 2.
  for (Case c : {Case{4, 2, 4}, Case{16, 4, 4}, Case{8, 3, 4}, Case{32, 5, 8}, Case{128, 7, 8},
                 Case{256, 8, 8}}) {
    SCOPED_TRACE(c.entries);
    GifSpec g = Image(37, 11, c.entries, c.m);
    ASSERT_TRUE(Load(BuildGif(g))) << store::LastErrorText;
    const auto& d = store::ImageDesc;
    EXPECT_EQ(d.Width, 37);
    EXPECT_EQ(d.Height, 11);
    EXPECT_EQ(d.BitsPerSample, c.bits);
    EXPECT_EQ(d.Photometric, 3);
    EXPECT_EQ(d.Compression, 5);
    EXPECT_EQ(d.XResNum, 96);
    // Rows are rounded up to whole bytes: 37 pixels of 4 bits are 148 bits and take 19 bytes.
    EXPECT_EQ(d.BytesPerRow, (37 * c.bits + 7) / 8);
    // The maximum follows the depth and not the table: with 8 entries it is 15, while PaletteLast
    // is 7.
    EXPECT_EQ(d.MaxSampleValue, (1 << c.bits) - 1);
    EXPECT_EQ(store::PaletteLast, c.entries - 1);
    EXPECT_EQ(store::ImageEnd - store::ImageStart, d.BytesPerRow * 11);
    EXPECT_EQ(Pixels(), g.pixels);
    for (int i = 0; i < c.entries; ++i) {
      const store::Rgb& p = store::Palette[static_cast<size_t>(i)];
      EXPECT_EQ(
          (std::vector<uint8_t>{p.r, p.g, p.b}),
          std::vector<uint8_t>(g.globalTable.begin() + 3 * i, g.globalTable.begin() + 3 * i + 3));
    }
  }
  EXPECT_EQ(Recorder::lines.front(), "Version: 89a");
}

TEST_F(GifReaderTest, TwoColourFilesBecomeBilevelByTheirBrightness) {
  struct Case {
    std::vector<uint8_t> table;
    uint16_t photometric;
    store::Rgb first, second;
  };
  // Photometric is 0 when the first entry is the brighter one and 1 when the second is. The last
  // case shows that red alone does not decide: 10 is less than 30, yet the first entry is brighter
  // through its green. In the equal-red case the file's colours are replaced by black and white.
  const Case cases[] = {
      {{255, 255, 255, 0, 0, 0}, 0, {255, 255, 255}, {0, 0, 0}},
      {{0, 0, 0, 255, 255, 255}, 1, {0, 0, 0}, {255, 255, 255}},
      {{200, 0, 0, 200, 0, 0}, 1, {0, 0, 0}, {255, 255, 255}},  // same red: black and white
      {{10, 200, 10, 30, 20, 10}, 0, {10, 200, 10}, {30, 20, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photometric);
    // One bit per pixel results although the code size is 2, so the depth here depends on the
    // number of table entries.
    GifSpec g = Image(19, 5, 2, 2);
    g.globalTable = c.table;
    ASSERT_TRUE(Load(BuildGif(g))) << store::LastErrorText;
    const auto& d = store::ImageDesc;
    EXPECT_EQ(d.BitsPerSample, 1);
    EXPECT_EQ(d.Photometric, c.photometric);
    // 19 pixels of one bit need 3 bytes, with five bits left over.
    EXPECT_EQ(d.BytesPerRow, 3);
    EXPECT_EQ(store::PaletteLast, 1);
    EXPECT_EQ(Pixels(), g.pixels);
    const store::Rgb& p0 = store::Palette[0];
    const store::Rgb& p1 = store::Palette[1];
    EXPECT_EQ((std::array{p0.r, p0.g, p0.b, p1.r, p1.g, p1.b}),
              (std::array{c.first.r, c.first.g, c.first.b, c.second.r, c.second.g, c.second.b}));
  }
  // A local table of four entries keeps code size 2 a 4-bit image.
  GifSpec g = Image(19, 5, 2, 2);
  // The local table takes precedence over the two-entry global one. The pixels are refilled so
  // that indices 2 and 3 occur as well.
  g.localTable = Table(4);
  g.pixels = Ramp(19 * 5, 4);
  ASSERT_TRUE(Load(BuildGif(g)));
  EXPECT_EQ(store::ImageDesc.BitsPerSample, 4);
  EXPECT_EQ(Pixels(), g.pixels);
}

TEST_F(GifReaderTest, InterlacedRowsLandInTheirPlacesForEveryHeight) {
  // Up to 17 rows, the first pass grows from one row to three (0, 8 and 16), and each of the later
  // passes is empty at some height.
  for (int height = 1; height <= 17; ++height) {
    SCOPED_TRACE(height);
    GifSpec g = Image(9, height, 16, 4);
    g.interlaced = true;
    // Twice, so that the pass of one image does not carry over into the next.
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(Load(BuildGif(g))) << store::LastErrorText;
      EXPECT_EQ(Pixels(), g.pixels);
    }
  }
}

TEST_F(GifReaderTest, ThreeInterlacedRowsAreWrittenAtZeroTwoOne) {
  std::vector<int32_t> positions;
  // The seek hook is a plain function pointer, so the lambda cannot capture anything and reaches
  // the list and the original seek through statics.
  static std::vector<int32_t>* seen;
  seen = &positions;
  static store::ChannelSeekProc storeSeek;
  storeSeek = store::Channels[static_cast<size_t>(channel_)].ChannelSeek;
  // Each position is noted and then passed on to the store's own seek, so the rows still land
  // where the reader puts them.
  store::Channels[static_cast<size_t>(channel_)].ChannelSeek = [](int32_t p) {
    seen->push_back(p);
    storeSeek(p);
  };
  GifSpec g = Image(8, 3, 256, 8);
  g.interlaced = true;
  const bool ok = Load(BuildGif(g));
  // The original seek is put back before the first fatal assertion, which would otherwise leave
  // the test with the wrapper still installed.
  store::Channels[static_cast<size_t>(channel_)].ChannelSeek = storeSeek;
  ASSERT_TRUE(ok);
  const int32_t s = store::ImageStart;
  ASSERT_GE(positions.size(), 3u);
  // Rows are 8 bytes long, so row 2 is at s + 16 and row 1 at s + 8. With three rows the pass
  // starting at row 4 is empty, and row 2 follows row 0 directly. Seeks after these three are not
  // checked.
  EXPECT_EQ(std::vector<int32_t>(positions.begin(), positions.begin() + 3),
            (std::vector<int32_t>{s, s + 16, s + 8}));
}

TEST_F(GifReaderTest, SkippedExtensionsAndAFrameOutsideTheScreen) {
  GifSpec g = Image(23, 7, 256, 8);
  // The length is passed because the data contains zero bytes; without it the string would end
  // after the first byte.
  g.blocksBeforeImage = Extension(0xF9, std::string("\x01\x00\x00\x05", 4));
  for (auto label : {0xFE, 0x01, 0xFF}) {
    auto b = Extension(static_cast<uint8_t>(label), std::string(label == 0x01 ? 13 : 11, 'x'));
    g.blocksBeforeImage.insert(g.blocksBeforeImage.end(), b.begin(), b.end());
  }
  g.signature = "GIF87a";
  // The frame lies far outside a 4 x 4 screen: it is read at its own size.
  g.screenWidth = g.screenHeight = 4;
  g.left = 1000;
  g.top = 60000;
  ASSERT_TRUE(Load(BuildGif(g))) << store::LastErrorText;
  EXPECT_EQ(store::ImageDesc.Width, 23);
  EXPECT_EQ(store::ImageDesc.Height, 7);
  EXPECT_EQ(Pixels(), g.pixels);
  EXPECT_EQ(Recorder::lines.front(), "Version: 87a");
}

TEST_F(GifReaderTest, DamagedFilesFailWithTheirText) {
  const GifSpec good = Image(31, 9, 16, 4);
  // Each damaged case is derived from this one valid file, so a failure can be traced to the
  // single change made.
  const std::vector<uint8_t> file = BuildGif(good);
  // Offsets in the built file: screen 13, table 48, then the descriptor.
  const size_t descriptor = 13 + 48;
  // The descriptor's ten bytes and the code size lie between: 61 + 11 = 72 is the length byte of
  // the first sub-block, and data - 1 is the code size itself.
  const size_t data = descriptor + 10 + 1;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* text;
  };
  // Overwrites bytes in place, so the offsets of everything behind them stay valid; insertAt, by
  // contrast, moves the rest of the file back.
  auto with = [&](size_t at, std::vector<uint8_t> replacement) {
    std::vector<uint8_t> f = file;
    std::copy(replacement.begin(), replacement.end(), f.begin() + static_cast<ptrdiff_t>(at));
    return f;
  };
  auto cut = [&](size_t length) {
    return std::vector<uint8_t>(file.begin(), file.begin() + static_cast<ptrdiff_t>(length));
  };
  auto insertAt = [&](size_t at, std::vector<uint8_t> block) {
    std::vector<uint8_t> f = file;
    f.insert(f.begin() + static_cast<ptrdiff_t>(at), block.begin(), block.end());
    return f;
  };
  // The data sub-blocks cut short: a zero-length block after the first
  // block's first byte ends the code stream before the last row.
  std::vector<uint8_t> early(file.begin(), file.begin() + static_cast<ptrdiff_t>(data));
  // One byte of codes is left. At 5 bits a code it holds a single whole code, too little for nine
  // rows of 31 pixels.
  early.insert(early.end(), {1, file[data + 1], 0, 0x3B});
  // A code far above the next free code right after the Clear code.
  std::vector<uint8_t> badCode(file.begin(), file.begin() + static_cast<ptrdiff_t>(data));
  // Code size 4 starts with 5-bit codes, lowest bits first. F0 03 therefore reads as 16, the Clear
  // code, and then 31, while the next free code is 18.
  badCode.insert(badCode.end(), {2, 0xF0, 0x03, 0, 0x3B});
  // The cuts aim at one structure each: 12 is one byte short of the header, 40 falls inside the
  // table that ends at 61, and descriptor + 6 inside the image descriptor. The 0x87 flag claims a
  // local table of 768 bytes, more than the file has left.
  const Case cases[] = {
      {"short", cut(12), "Lesefehler"},
      {"signature", with(0, {'G', 'I', 'X'}), "Keine GIF-Datei"},
      {"version", with(3, {'8', '8', 'a'}), "Unbekannte GIF-Version"},
      {"palette", cut(40), "Fehler beim Lesen der Palette"},
      {"extension", insertAt(descriptor, Extension(0x99, "abc")),
       "Unbekannter Erweiterungsblock in GIF Datei"},
      {"trailer first", with(descriptor, {0x3B}), "Unbekannter Block in GIF Datei"},
      {"no image", cut(descriptor), "Lesefehler"},
      {"descriptor", cut(descriptor + 6), "Lesefehler"},
      {"local table", with(descriptor + 9, {0x87}), "Fehler beim Lesen der Palette"},
      {"code size", with(data - 1, {9}), "Fehler in GIF-Kodierung"},
      {"zero width", with(descriptor + 5, {0, 0}), "Fehler in GIF-Kodierung"},
      {"data cut", cut(data + 20), "Lesefehler"},
      {"stream ends early", early, "Fehler in GIF-Kodierung"},
      {"bad code", badCode, "Fehler in GIF-Kodierung"},
  };
  for (const Case& c : cases) {
    // Cleared so that a text from the previous case cannot pass for this one's.
    store::LastErrorText.clear();
    EXPECT_FALSE(Load(c.bytes)) << c.name;
    EXPECT_EQ(store::LastErrorText, cp437::FromUtf8(c.text)) << c.name;
  }
  // The undamaged file still loads, so the refusals came from the damage and left no state behind
  // that blocks a later read.
  EXPECT_TRUE(Load(file));
}

TEST_F(GifReaderTest, AnAbortStopsTheRead) {
  // The hook sets the text itself, and the reader has to stop without putting one of its own over
  // it.
  store::AbortHook = [] {
    store::LastErrorText = "Prozess abgebrochen";
    return true;
  };
  EXPECT_FALSE(Load(BuildGif(Image(10, 40, 256, 8))));
  EXPECT_EQ(store::LastErrorText, "Prozess abgebrochen");
}

TEST_F(GifReaderTest, FuzzSeedsAndFoundInputsReadOrFailWithAText) {
  // Load runs both passes, as the helper expects. Ordinary seeds must load, while inputs named
  // found-* may fail if they leave a text.
  fuzz_seeds::ExpectSeedsRead("gif_reader_fuzz",
                              [this](const std::vector<uint8_t>& bytes) { return Load(bytes); });
}

class GifReaderSmallHeap : public ReaderTest {
 protected:
  GifReaderSmallHeap() : ReaderTest(8ull << 20) {}
};

TEST_F(GifReaderSmallHeap, AFrameLargerThanTheStoreIsRefused) {
  // With no swap space allowed, the rows cannot be moved to disk and have to fit in the heap.
  store::SwapLimit = 0;
  GifSpec g;
  g.width = g.height = 4096;  // 16 MB of rows behind a 8 MB heap
  g.globalTable = Table(256);
  g.pixels.assign(4096u * 4096u, 3);
  const std::string dos = Put("HUGE.GIF", BuildGif(g));
  // The header pass must succeed even at this size; the refusal is expected from the image pass,
  // where the rows need storage.
  ASSERT_TRUE(formats::ReadGifHeader(dos));
  EXPECT_FALSE(formats::ReadGifImage(dos, channel_));
  EXPECT_EQ(store::LastErrorText, "Zuwenig EMS/XMS- oder Plattenspeicher.");
}

}  // namespace
