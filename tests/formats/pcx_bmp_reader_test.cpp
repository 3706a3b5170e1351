// The PCX and BMP readers on small files made to show one rule each: the
// header lines and texts, grey or palette, resolutions, runs across lines,
// every run-length escape, and every damaged count or offset refused with
// its text.
#include "formats/bmp_reader.h"
#include "formats/load_dispatch.h"
#include "formats/pcx_reader.h"
#include "pcx_bmp_support.h"
#include "tiff_test_support.h"

namespace {

using tiff_testing::ReaderTest;
using tiff_testing::Recorder;
using Bytes = std::vector<uint8_t>;

void PutWord(Bytes& b, size_t at, int v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A PCX file: the 128-byte header, the coded data and an optional tail.
Bytes Pcx(int width, int height, int bits, int planes, int bytesPerLine, const Bytes& data,
          int version = 5) {
  Bytes b(128, 0);
  b[0] = 10;
  b[1] = static_cast<uint8_t>(version);
  b[2] = 1;
  b[3] = static_cast<uint8_t>(bits);
  PutWord(b, 4, 10);  // xmin and ymin not 0: the size is their difference
  PutWord(b, 6, 20);
  PutWord(b, 8, 10 + width - 1);
  PutWord(b, 10, 20 + height - 1);
  PutWord(b, 12, 300);
  PutWord(b, 14, 300);
  for (int i = 0; i < 48; ++i) b[16 + i] = static_cast<uint8_t>(i * 5);
  b[65] = static_cast<uint8_t>(planes);
  PutWord(b, 66, bytesPerLine);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes PaletteTail(bool ramp) {
  Bytes t{12};
  for (int i = 0; i < 256; ++i) {
    const uint8_t v = static_cast<uint8_t>(i);
    t.insert(t.end(), {v, v, static_cast<uint8_t>(ramp ? v : 255 - v)});
  }
  return t;
}

void PutLong(Bytes& b, size_t at, uint32_t v) {
  PutWord(b, at, static_cast<int>(v & 0xFFFF));
  PutWord(b, at + 2, static_cast<int>(v >> 16));
}

// A BMP file with a 40-byte header, `table` entries (blue, green, red, 0)
// and the pixel data.
Bytes Bmp(int32_t width, int32_t height, int bits, int compression, const Bytes& table,
          const Bytes& data, int32_t perMetre = 3780) {
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLong(b, 2, static_cast<uint32_t>(54 + table.size() + data.size()));
  PutLong(b, 10, static_cast<uint32_t>(54 + table.size()));
  PutLong(b, 14, 40);
  PutLong(b, 18, static_cast<uint32_t>(width));
  PutLong(b, 22, static_cast<uint32_t>(height));
  PutWord(b, 26, 1);
  PutWord(b, 28, bits);
  PutLong(b, 30, static_cast<uint32_t>(compression));
  PutLong(b, 38, static_cast<uint32_t>(perMetre));
  PutLong(b, 42, static_cast<uint32_t>(perMetre));
  b.insert(b.end(), table.begin(), table.end());
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes GreyTable(int entries, bool falling) {
  Bytes t;
  for (int i = 0; i < entries; ++i) {
    const uint8_t v = static_cast<uint8_t>((falling ? entries - 1 - i : i) * 255 / (entries - 1));
    t.insert(t.end(), {v, v, v, 0});
  }
  return t;
}

class PcxBmpReader : public ReaderTest {
 protected:
  // Both passes on a file; false with LastErrorText.
  bool Load(const std::string& name, const Bytes& bytes) {
    const std::string dos = Put(name, bytes);
    Recorder::Reset();
    store::StoreInit();
    store::LastErrorText.clear();
    return pcx_bmp_testing::ReadImageFile(dos, channel_);
  }
};

TEST_F(PcxBmpReader, PcxVersionLines) {
  const std::pair<int, const char*> cases[] = {{0, "Version: 2.5"},
                                               {2, "Version: 2.8/3.0"},
                                               {3, "Version: 2.8/3.0 ohne Farbpalette"},
                                               {5, "Version: 3.0 mit Farbpalette"},
                                               {4, "Version unbekannt"}};
  for (const auto& [version, line] : cases) {
    SCOPED_TRACE(version);
    const bool ok = Load("V.PCX", Pcx(8, 1, 1, 1, 2, {0, 0}, version));
    EXPECT_EQ(ok, version != 4);
    ASSERT_FALSE(Recorder::lines.empty());
    EXPECT_EQ(Recorder::lines[0], line);
    if (!ok) {
      EXPECT_EQ(store::LastErrorText, "");
    }
  }
}

TEST_F(PcxBmpReader, PcxSizeResolutionAndPaletteRules) {
  const auto& d = store::ImageDesc;
  // 8 bits: the rising grey ramp at the end of the file is a grey image.
  ASSERT_TRUE(Load("G.PCX", [] {
    Bytes f = Pcx(3, 2, 8, 1, 4, {1, 2, 3, 4, 5, 6, 7, 8});
    Bytes t = PaletteTail(true);
    f.insert(f.end(), t.begin(), t.end());
    return f;
  }()));
  EXPECT_EQ(d.Width, 3);
  EXPECT_EQ(d.Height, 2);
  EXPECT_EQ(d.Photometric, 1);
  EXPECT_EQ(d.XResNum, 300);
  EXPECT_EQ(d.BytesPerRow, 3);
  EXPECT_EQ(StoreBytes(), (Bytes{1, 2, 3, 5, 6, 7}));  // the fourth byte of each line is padding
  // Any other table is a palette image with that table.
  Bytes f = Pcx(3, 2, 8, 1, 4, {1, 2, 3, 4, 5, 6, 7, 8});
  Bytes t = PaletteTail(false);
  f.insert(f.end(), t.begin(), t.end());
  ASSERT_TRUE(Load("P.PCX", f));
  EXPECT_EQ(d.Photometric, 3);
  EXPECT_EQ(store::Palette[1].b, 254);
  // Version 3 has no table: the grey ramp, whatever ends the file.
  f[1] = 3;
  ASSERT_TRUE(Load("R.PCX", f));
  EXPECT_EQ(d.Photometric, 1);
  EXPECT_EQ(store::Palette[200].b, 200);

  // One plane of 2 bits: the fixed four colours.
  ASSERT_TRUE(Load("C.PCX", Pcx(4, 1, 2, 1, 2, {0x1B, 0})));
  EXPECT_EQ(d.Photometric, 3);
  EXPECT_EQ(d.BitsPerSample, 2);
  EXPECT_EQ((std::vector<int>{store::Palette[1].r, store::Palette[1].g, store::Palette[2].r,
                              store::Palette[2].g, store::Palette[3].b}),
            (std::vector<int>{0, 255, 255, 0, 255}));
  // Different horizontal and vertical dpi give 96 for both.
  f = Pcx(8, 1, 1, 1, 2, {0, 0});
  PutWord(f, 14, 200);
  ASSERT_TRUE(Load("D.PCX", f));
  EXPECT_EQ(d.XResNum, 96);
  EXPECT_EQ(d.YResNum, 96);
  EXPECT_EQ(store::Palette[0].r, 0);  // 1 bit: black and white
  EXPECT_EQ(store::Palette[1].g, 255);
}

TEST_F(PcxBmpReader, PcxRunsGoOnAcrossLinesAndPlanes) {
  // Two 4-byte lines of one run, then a run from the red into the green
  // plane of an RGB row.
  ASSERT_TRUE(Load("A.PCX", [] {
    Bytes f = Pcx(4, 2, 8, 1, 4, {0xC8, 9});
    Bytes t = PaletteTail(false);
    f.insert(f.end(), t.begin(), t.end());
    return f;
  }()));
  EXPECT_EQ(StoreBytes(), Bytes(8, 9));
  ASSERT_TRUE(Load("B.PCX", Pcx(2, 1, 8, 3, 2, {0xC3, 1, 2, 0xC2, 3})));
  EXPECT_EQ(StoreBytes(), (Bytes{1, 1, 3, 1, 2, 3}));  // red 1 1, green 1 2, blue 3 3
  // Two 1-bit planes make 2-bit pixels: plane 1 gives the high bit.
  ASSERT_TRUE(Load("T.PCX", Pcx(8, 1, 1, 2, 2, {0xC1, 0xF0, 0, 0xC1, 0xCC, 0})));
  EXPECT_EQ(store::ImageDesc.BitsPerSample, 2);
  EXPECT_EQ(StoreBytes(), (Bytes{0xF5, 0xA0}));  // pixels 3 3 1 1 2 2 0 0
}

TEST_F(PcxBmpReader, DamagedPcxFilesAreRefusedWithTheirTexts) {
  const std::string notPcx = Put("N.PCX", {}) + " ist keine PCX-Datei!";
  Bytes wrongMaker = Pcx(8, 1, 1, 1, 2, {0, 0});
  wrongMaker[0] = 11;
  Bytes encoding = Pcx(8, 1, 1, 1, 2, {0, 0});
  encoding[2] = 0;
  Bytes empty = Pcx(8, 1, 1, 1, 2, {0, 0});
  PutWord(empty, 8, 5);  // xmax below xmin
  struct Case {
    const char* label;
    Bytes file;
    std::string text;
  };
  const Case cases[] = {
      {"not a PCX", wrongMaker, notPcx},
      {"short header", Bytes(100, 10), notPcx},
      {"encoding", encoding, "Unbekannte Kodierung!"},
      {"no pixels", empty, notPcx},
      {"lines shorter than the pixels", Pcx(17, 1, 1, 1, 2, {0, 0}), notPcx},
      {"four 8-bit planes", Pcx(2, 1, 8, 4, 2, Bytes(8, 0)), "Farbtiefe wird nicht unterst\x81tzt"},
      {"three 2-bit planes", Pcx(4, 1, 2, 3, 1, Bytes(3, 0)),
       "Farbtiefe wird nicht unterst\x81tzt"},
      {"data ends early", Pcx(16, 2, 1, 1, 2, {0, 0, 0}), "Lesefehler"},
      {"run count at the very end", Pcx(16, 1, 1, 1, 2, {0, 0xC1}), "Lesefehler"},
      {"no room for the 256 colours", Pcx(2, 1, 8, 1, 2, {0, 0}), "Lesefehler"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(Load("N.PCX", c.file));
    EXPECT_EQ(store::LastErrorText, c.text);
  }
}

TEST_F(PcxBmpReader, BmpTablesGreyOrPalette) {
  const auto& d = store::ImageDesc;
  struct Case {
    int bits;
    Bytes table;
    uint16_t photometric;
  };
  Bytes colour = GreyTable(256, false);
  colour[4 * 7] = 1;  // entry 7 is not grey
  const Case cases[] = {{4, GreyTable(16, false), 1},
                        {4, GreyTable(16, true), 0},
                        {1, GreyTable(2, true), 0},
                        {8, colour, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    ASSERT_TRUE(Load("T.BMP", Bmp(1, 1, c.bits, 0, c.table, {0, 0, 0, 0}))) << store::LastErrorText;
    EXPECT_EQ(d.Photometric, c.photometric);
    EXPECT_EQ(d.BitsPerSample, c.bits);
  }
  // A table shorter than the depth (its entries counted in the header) ends
  // where the pixels start.
  Bytes f = Bmp(2, 1, 8, 0, {10, 20, 30, 0, 40, 50, 60, 0}, {1, 0, 0, 0});
  PutLong(f, 46, 2);
  ASSERT_TRUE(Load("S.BMP", f));
  EXPECT_EQ((std::vector<int>{store::Palette[1].r, store::Palette[1].b, store::Palette[2].r}),
            (std::vector<int>{60, 40, 0}));
  EXPECT_EQ(StoreBytes(), (Bytes{1, 0}));
}

TEST_F(PcxBmpReader, BmpRowsBottomUpStrideAndResolution) {
  const auto& d = store::ImageDesc;
  // 24 bits, width 3: stride 12, 9 bytes a row, blue first in the file.
  Bytes data;
  for (int r = 0; r < 2; ++r) {
    for (int i = 0; i < 9; ++i) data.push_back(static_cast<uint8_t>(10 * r + i));
    data.insert(data.end(), {0xEE, 0xEE, 0xEE});
  }
  ASSERT_TRUE(Load("W.BMP", Bmp(3, 2, 24, 0, {}, data)));
  EXPECT_EQ(d.BytesPerRow, 9);
  EXPECT_EQ(d.XResNum, 96);
  EXPECT_EQ(StoreBytes(), (Bytes{12, 11, 10, 15, 14, 13, 18, 17, 16, 2, 1, 0, 5, 4, 3, 8, 7, 6}));
  // A negative height: the rows come top first.
  ASSERT_TRUE(Load("D.BMP", Bmp(3, -2, 24, 0, {}, data)));
  EXPECT_EQ(d.Height, 2);
  EXPECT_EQ(StoreBytes(), (Bytes{2, 1, 0, 5, 4, 3, 8, 7, 6, 12, 11, 10, 15, 14, 13, 18, 17, 16}));
  ASSERT_TRUE(Load("Z.BMP", Bmp(3, 2, 24, 0, {}, data, 0)));
  EXPECT_EQ(d.XResNum, 96);
  ASSERT_TRUE(Load("H.BMP", Bmp(3, 2, 24, 0, {}, data, 11811)));
  EXPECT_EQ(d.YResNum, 299);  // 11811 x 254 div 10000
}

TEST_F(PcxBmpReader, RunLengthEscapes) {
  // Width 10, two rows; the file codes the bottom row first.
  struct Case {
    const char* label;
    Bytes data;
    Bytes rows;  // top row first
  };
  const Bytes ten0(10, 0);
  auto join = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"rows end with 0 0, an odd literal has its pad byte",
       {10, 1, 0, 0, 4, 2, 0, 5, 3, 4, 5, 6, 7, 0, 0, 0},
       {2, 2, 2, 2, 3, 4, 5, 6, 7, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"a short row is filled with 0",
       {3, 9, 0, 0, 10, 8, 0, 0},
       join(Bytes(10, 8), {9, 9, 9, 0, 0, 0, 0, 0, 0, 0})},
      {"a delta moves right and up",
       {2, 1, 0, 2, 5, 1, 1, 4, 0, 0},
       {0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"end of bitmap leaves the rest 0", {10, 5, 0, 1}, join(ten0, Bytes(10, 5))},
      {"runs into the row's padding are cut at the width",
       {12, 6, 0, 0, 0, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(Load("R.RLE", Bmp(10, 2, 8, 1, GreyTable(256, false), c.data)))
        << store::LastErrorText;
    EXPECT_EQ(store::ImageDesc.Compression, 32773);
    EXPECT_EQ(StoreBytes(), c.rows);
  }
}

TEST_F(PcxBmpReader, DamagedBmpFilesAreRefusedWithTheirTexts) {
  const Bytes table = GreyTable(256, false);
  const Bytes good = Bmp(10, 2, 8, 0, table, Bytes(24, 1));
  auto with = [&good](size_t at, uint32_t v, int bytes = 4) {
    Bytes f = good;
    if (bytes == 2) {
      PutWord(f, at, static_cast<int>(v));
    } else {
      PutLong(f, at, v);
    }
    return f;
  };
  auto rle = [&table](const Bytes& data) { return Bmp(10, 2, 8, 1, table, data); };
  Bytes shortTable = Bmp(10, 2, 8, 0, {1, 2, 3, 0, 4, 5, 6, 0}, {});
  PutLong(shortTable, 10, 54 + 1024);
  const std::string rleError = "Fehler in RLE-Kodierung";
  struct Case {
    const char* label;
    Bytes file;
    std::string text;
  };
  const Case cases[] = {
      {"not BM", with(0, 0x4142, 2), "Datei ist keine BMP-Datei"},
      {"shorter than its file header", Bytes(good.begin(), good.begin() + 13), "Lesefehler"},
      {"shorter than its information header", Bytes(good.begin(), good.begin() + 50), "Lesefehler"},
      {"an OS/2 header", with(14, 12), "Falsche BMP-Version"},
      {"16 bits", with(28, 16, 2), "Farbtiefe wird nicht unterst\x81tzt"},
      {"4-bit run-length", with(30, 2), "Kompressionsart nicht unterst\x81tzt."},
      {"8-bit run-length label on 4 bits", Bmp(10, 2, 4, 1, GreyTable(16, false), {0, 1}),
       "Kompressionsart nicht unterst\x81tzt."},
      {"width 0", with(18, 0), "Datei ist keine BMP-Datei"},
      {"colour table past the end", shortTable, "Lesefehler"},
      {"pixel data past the end", with(10, 5000), "Lesefehler"},
      {"rows missing", Bytes(good.begin(), good.end() - 3), "Lesefehler"},
      {"run past the padded row", rle({13, 1, 0, 0}), rleError},
      {"literal past the padded row", rle({0, 13}), rleError},
      {"delta past the right edge", rle({5, 1, 0, 2, 8, 0}), rleError},
      {"delta above the top", rle({0, 2, 0, 2}), rleError},
      {"coded rows end early", rle({10, 1, 0, 0, 4}), "Lesefehler"},
      {"pad byte of a literal missing", rle({10, 1, 0, 0, 0, 3, 1, 2, 3}), "Lesefehler"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(Load("B.BMP", c.file));
    EXPECT_EQ(store::LastErrorText, c.text);
  }
}

TEST_F(PcxBmpReader, ExtensionsChooseTheReaders) {
  for (const char* e : {".PCX"}) {
    EXPECT_EQ(formats::HeaderPartOf(formats::InfoPassFormat(e)), formats::ReadPcxHeader);
    EXPECT_EQ(formats::DataPartOf(formats::LoadPassFormat(e)), formats::ReadPcxImage);
  }
  for (const char* e : {".BMP", ".DIB", ".RLE"}) {
    EXPECT_EQ(formats::HeaderPartOf(formats::InfoPassFormat(e)), formats::ReadBmpHeader) << e;
    EXPECT_EQ(formats::DataPartOf(formats::LoadPassFormat(e)), formats::ReadBmpImage) << e;
  }
}

// Every seed and every input a fuzzer found: read whole, or refused with a
// text (an unknown PCX version only shows its line).
TEST_F(PcxBmpReader, FuzzSeedsAndFindingsReadOrFailWithAText) {
  int files = 0;
  for (const char* target : {"pcx_reader_fuzz", "bmp_reader_fuzz"}) {
    const auto folder = std::filesystem::path(QUOLL_SOURCE_DIR) / "fuzz" / "seeds" / target;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      SCOPED_TRACE(e.path().filename().string());
      ++files;
      const bool pcx = std::string(target) == "pcx_reader_fuzz";
      if (Load(pcx ? "F.PCX" : "F.BMP", pcx_bmp_testing::ReadHost(e.path()))) {
        const auto& d = store::ImageDesc;
        EXPECT_EQ(StoreBytes().size(), static_cast<size_t>(d.Height) * d.BytesPerRow);
      } else {
        EXPECT_TRUE(!store::LastErrorText.empty() ||
                    (!Recorder::lines.empty() && Recorder::lines[0] == "Version unbekannt"));
      }
    }
  }
  EXPECT_GE(files, 16);
}

// Rows beyond what the store can hold end the read with the store's text.
class SmallStoreReader : public ReaderTest {
 protected:
  SmallStoreReader() : ReaderTest(3u << 20) {}
};

TEST_F(SmallStoreReader, ImagesLargerThanTheStoreAreRefused) {
  store::SwapLimit = 0;
  store::StoreInit();
  // 4000 x 1000 of 8 bits in runs of 63: 4 MB of rows from a small file.
  Bytes line;
  for (int n = 4000; n > 0; n -= 63)
    line.insert(line.end(), {static_cast<uint8_t>(0xC0 | std::min(n, 63)), 7});
  Bytes data;
  for (int r = 0; r < 1000; ++r) data.insert(data.end(), line.begin(), line.end());
  Bytes pcx = Pcx(4000, 1000, 8, 1, 4000, data);
  const Bytes tail = PaletteTail(false);
  pcx.insert(pcx.end(), tail.begin(), tail.end());
  Bytes rows;
  for (int r = 0; r < 1000; ++r) rows.insert(rows.end(), {0, 0});
  const Bytes bmp = Bmp(4000, 1000, 8, 1, GreyTable(256, false), rows);
  for (const auto& [name, file] : {std::pair{"BIG.PCX", pcx}, std::pair{"BIG.BMP", bmp}}) {
    SCOPED_TRACE(name);
    const std::string dos = Put(name, file);
    store::StoreInit();
    const bool isPcx = std::string_view(name).ends_with(".PCX");
    ASSERT_TRUE(isPcx ? formats::ReadPcxHeader(dos) : formats::ReadBmpHeader(dos));
    EXPECT_FALSE(isPcx ? formats::ReadPcxImage(dos, channel_)
                       : formats::ReadBmpImage(dos, channel_));
    EXPECT_EQ(store::LastErrorText, "Zuwenig EMS/XMS- oder Plattenspeicher.");
  }
}

}  // namespace
