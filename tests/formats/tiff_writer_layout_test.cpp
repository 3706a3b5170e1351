// What the written directory holds and where, the tag table operations, the
// Packbits row coder, and saves that fail on a full or read-only disk.
#include <sys/mount.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <random>

#include "formats/packbits.h"
#include "formats/packbits_encode.h"
#include "formats/tiff_reader.h"
#include "formats/tiff_tags.h"
#include "formats/tiff_writer.h"
#include "machine/cp437.h"
#include "tiff_test_support.h"

namespace {

using tiff_testing::ReaderTest;

// One directory entry as it stands in a file: the four value bytes raw.
struct RawEntry {
  uint16_t type = 0;
  uint32_t count = 0;
  std::array<uint8_t, 4> field{};
  uint32_t value = 0;  // the field read as a LONG in the file's order
};

struct ParsedFile {
  bool motorola = false;
  std::vector<uint8_t> bytes;
  std::map<uint16_t, RawEntry> entries;
  std::vector<uint16_t> order;  // tags in file order
  uint32_t Word(size_t at) const {
    return motorola ? (bytes[at] << 8 | bytes[at + 1]) : (bytes[at] | bytes[at + 1] << 8);
  }
  uint32_t Long(size_t at) const {
    return motorola ? (Word(at) << 16 | Word(at + 2)) : (Word(at) | Word(at + 2) << 16);
  }
};

ParsedFile Parse(const std::filesystem::path& path) {
  ParsedFile f;
  std::ifstream in(path, std::ios::binary);
  f.bytes.assign(std::istreambuf_iterator<char>(in), {});
  if (f.bytes.size() < 8) return f;
  f.motorola = f.bytes[0] == 'M';
  const uint32_t ifd = f.Long(4);
  const uint32_t n = f.Word(ifd);
  for (uint32_t i = 0; i < n; ++i) {
    const size_t at = ifd + 2 + 12 * i;
    RawEntry e;
    e.type = static_cast<uint16_t>(f.Word(at + 2));
    e.count = f.Long(at + 4);
    std::copy(f.bytes.begin() + static_cast<ptrdiff_t>(at + 8),
              f.bytes.begin() + static_cast<ptrdiff_t>(at + 12), e.field.begin());
    e.value = f.Long(at + 8);
    const uint16_t tag = static_cast<uint16_t>(f.Word(at));
    f.entries[tag] = e;
    f.order.push_back(tag);
  }
  return f;
}

class TiffWriterLayout : public ReaderTest {
 protected:
  // A grey 8-bit or palette image in the store.
  void LoadImage(int32_t width, int32_t height, uint16_t bits, uint16_t photometric,
                 uint16_t samples = 1) {
    store::StoreInit();
    store::ResetImageDesc();
    auto& d = store::ImageDesc;
    d.Width = width;
    d.Height = height;
    d.BitsPerSample = bits;
    d.SamplesPerPixel = samples;
    d.Photometric = photometric;
    d.XResNum = d.YResNum = 72;
    d.XResDen = d.YResDen = 1;
    d.MaxSampleValue = static_cast<uint16_t>((1u << (bits * (photometric == 2 ? 1 : samples))) - 1);
    d.BytesPerRow = (width * samples * bits + 7) / 8;
    rows_.assign(static_cast<size_t>(d.BytesPerRow) * height, 0);
    for (size_t i = 0; i < rows_.size(); ++i) rows_[i] = static_cast<uint8_t>(i * 7 / 5);
    auto& ch = store::Channels[static_cast<size_t>(channel_)];
    store::ImageStart = ch.ChannelPos();
    uint32_t written = 0;
    ch.ChannelWrite(rows_.data(), static_cast<uint32_t>(rows_.size()), written);
    store::ImageEnd = ch.ChannelPos();
  }
  std::string Dos(const std::string& name) { return DosName(m_.Dir().Path() / name); }
  ParsedFile Saved(const std::string& name) { return Parse(m_.Dir().Path() / name); }
  std::vector<uint8_t> rows_;
};

TEST_F(TiffWriterLayout, SingleStripValuesInlineSoftwareAndMotorolaShorts) {
  LoadImage(40, 10, 8, 1);
  store::ImageDesc.Software = "QUOLL Pro 5.49";
  store::ImageDesc.Artist = "Al";  // shorter than four characters
  store::ImageDesc.Compression = 32773;
  ASSERT_TRUE(formats::WriteTiff(Dos("A.TIF"), channel_, 8192, false));
  const ParsedFile f = Saved("a.tif");
  ASSERT_TRUE(f.motorola);
  // Directory entries in ascending order.
  EXPECT_TRUE(std::is_sorted(f.order.begin(), f.order.end()));
  // One strip: offset 8 and its byte count stand in the entries.
  EXPECT_EQ(f.entries.at(273).count, 1u);
  EXPECT_EQ(f.entries.at(273).value, 8u);
  EXPECT_EQ(f.entries.at(279).count, 1u);
  // A single SHORT takes the first two bytes of the field.
  EXPECT_EQ(f.entries.at(259).field, (std::array<uint8_t, 4>{0x80, 0x05, 0, 0}));
  // Software: 14 characters, count 15, the text, a zero and a blank.
  const RawEntry& sw = f.entries.at(305);
  EXPECT_EQ(sw.count, 15u);
  EXPECT_EQ(std::string(f.bytes.begin() + sw.value, f.bytes.begin() + sw.value + 16),
            std::string("QUOLL Pro 5.49\0 ", 16));
  // A short text is still stored at an offset, where every reader looks.
  EXPECT_EQ(f.entries.at(315).count, 5u);
  EXPECT_EQ(f.bytes[f.entries.at(315).value], 'A');
  for (const auto& [tag, e] : f.entries) {
    if (e.count * (e.type == 3 ? 2 : e.type == 4 ? 4 : e.type == 5 ? 8 : 1) > 4) {
      EXPECT_EQ(e.value % 2, 0u) << "tag " << tag << " values at an odd offset";
    }
  }
  EXPECT_EQ(f.Long(4) % 2, 0u);
}

TEST_F(TiffWriterLayout, LzwStripsAndTheirTables) {
  EXPECT_EQ(formats::LzwRowsPerStrip(3000, 500, 8192), 2);
  EXPECT_EQ(formats::LzwRowsPerStrip(10000, 500, 8192), 1);
  EXPECT_EQ(formats::LzwRowsPerStrip(100, 20, 16384), 20);
  // 100 rows of 50 bytes with 1500-byte strips: 30 rows a strip, 4 strips,
  // the last of 10 rows, each coded by itself.
  LoadImage(50, 100, 8, 1);
  store::ImageDesc.Compression = 5;
  store::ImageDesc.Predictor = 2;
  ASSERT_TRUE(formats::WriteTiff(Dos("B.TIF"), channel_, 1500, true));
  const ParsedFile f = Saved("b.tif");
  EXPECT_EQ(f.entries.at(278).value, 30u);
  ASSERT_EQ(f.entries.at(273).count, 4u);
  ASSERT_EQ(f.entries.at(279).count, 4u);
  const uint32_t offsets = f.entries.at(273).value, counts = f.entries.at(279).value;
  EXPECT_EQ(f.entries.at(317).value, 2u);
  for (uint32_t s = 0; s < 4; ++s) {
    const uint32_t at = f.Long(offsets + 4 * s), length = f.Long(counts + 4 * s);
    // Every strip starts with a Clear code (256 in 9 bits: 1000 0000 0).
    EXPECT_EQ(f.bytes[at], 0x80) << "strip " << s;
    if (s < 3) {
      EXPECT_EQ(f.Long(offsets + 4 * (s + 1)), at + length);
    }
  }
  // Predictor 2 only for 8-bit samples: a 4-bit image drops it.
  LoadImage(50, 10, 4, 1);
  store::ImageDesc.Compression = 5;
  store::ImageDesc.Predictor = 2;
  ASSERT_TRUE(formats::WriteTiff(Dos("C.TIF"), channel_, 16384, true));
  EXPECT_EQ(Saved("c.tif").entries.count(317), 0u);
}

TEST_F(TiffWriterLayout, PaletteOfFourBitsWritesFortyEightShorts) {
  LoadImage(16, 4, 4, 3);
  for (int i = 0; i < 16; ++i) store::Palette[i] = {uint8_t(i * 16), uint8_t(255 - i), 3};
  store::ImageDesc.Compression = 1;
  ASSERT_TRUE(formats::WriteTiff(Dos("P.TIF"), channel_, 16384, true));
  const ParsedFile f = Saved("p.tif");
  const RawEntry& map = f.entries.at(320);
  EXPECT_EQ(map.type, 3);
  ASSERT_EQ(map.count, 48u);
  EXPECT_EQ(f.Word(map.value + 2 * 1), 16u * 257);          // red of entry 1
  EXPECT_EQ(f.Word(map.value + 2 * (16 + 2)), 253u * 257);  // green of entry 2
  EXPECT_EQ(f.Word(map.value + 2 * (32 + 15)), 3u * 257);   // blue of entry 15
}

TEST_F(TiffWriterLayout, OnlyKeptTagsWithValuesWeCanWriteSurvive) {
  LoadImage(20, 5, 8, 1);
  auto& d = store::ImageDesc;
  // As left by reading a file: a private tag, Orientation, YCbCr
  // coefficients whose values lay in that file, and an old description
  // offset with no text behind it now.
  formats::SetTag(274, 3, 1, 1);
  formats::SetTag(529, 5, 3, 5000);
  formats::SetTag(270, 2, 20, 7000);
  formats::SetTag(33000, 4, 1, 99);
  formats::SetTag(317, 3, 1, 2);
  d.Compression = 1;
  ASSERT_TRUE(formats::WriteTiff(Dos("K.TIF"), channel_, 16384, true));
  const ParsedFile f = Saved("k.tif");
  EXPECT_EQ(f.entries.count(274), 1u);
  EXPECT_EQ(f.entries.count(33000), 0u);
  EXPECT_EQ(f.entries.count(529), 0u);
  EXPECT_EQ(f.entries.count(270), 0u);
  EXPECT_EQ(f.entries.count(317), 0u);  // not LZW
  for (const auto& [tag, e] : f.entries) EXPECT_TRUE(formats::IsKeptTag(tag)) << tag;

  // A table filled to its 64 entries by the source still takes the writer's.
  LoadImage(20, 5, 8, 1);
  for (uint16_t t = 0; t < store::ImageDescRecord::kMaxTags; ++t)
    formats::SetTag(40000 + t, 3, 1, t);
  ASSERT_EQ(store::ImageDesc.TagCount, store::ImageDescRecord::kMaxTags);
  EXPECT_FALSE(formats::SetTag(39999, 3, 1, 0));
  store::ImageDesc.Compression = 1;
  ASSERT_TRUE(formats::WriteTiff(Dos("L.TIF"), channel_, 16384, true));
  EXPECT_EQ(Saved("l.tif").entries.count(256), 1u);
}

TEST_F(TiffWriterLayout, InsertTagKeepsOrderAndReplaces) {
  store::ImageDesc.TagCount = 0;
  for (uint16_t t : {300, 100, 200, 100}) formats::SetTag(t, 3, 1, t + 1u);
  ASSERT_EQ(store::ImageDesc.TagCount, 3);
  EXPECT_EQ(store::ImageDesc.Tags[0].tag, 100);
  EXPECT_EQ(store::ImageDesc.Tags[1].tag, 200);
  EXPECT_EQ(store::ImageDesc.Tags[2].tag, 300);
  formats::RemoveTag(200);
  EXPECT_EQ(store::ImageDesc.TagCount, 2);
  EXPECT_EQ(store::ImageDesc.Tags[1].tag, 300);
}

TEST_F(TiffWriterLayout, RefusedSavesLeaveTheImageAlone) {
  LoadImage(20, 5, 8, 1);
  store::ImageDesc.Compression = 4;  // fax for a grey image
  EXPECT_FALSE(formats::WriteTiff(Dos("G.TIF"), channel_, 16384, true));
  EXPECT_EQ(store::LastErrorText, cp437::FromUtf8("Kompressionsart nicht unterstützt."));
  store::ImageDesc.Compression = 7;
  EXPECT_FALSE(formats::WriteTiff(Dos("G.TIF"), channel_, 16384, true));
  LoadImage(32701, 2, 1, 0);
  store::ImageDesc.Compression = 4;
  EXPECT_FALSE(formats::WriteTiff(Dos("W.TIF"), channel_, 16384, true));
  EXPECT_EQ(store::LastErrorText, "Bild ist zu breit");
  EXPECT_EQ(m_.Dir().Files(), (std::vector<std::string>{"prog"}));
}

// A directory of its own on a small tmpfs, when this process may mount one.
class TiffWriterDisk : public TiffWriterLayout {
 protected:
  void MountSmall(unsigned long flags) {
    dir_ = m_.Dir().Path() / "disk";
    std::filesystem::create_directories(dir_);
    if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here (needs root or CAP_SYS_ADMIN)";
    }
    mounted_ = true;
    std::ofstream(dir_ / "old.tif") << "the old file";
    if (flags && mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | flags, nullptr) != 0) {
      GTEST_SKIP() << "cannot remount read-only";
    }
  }
  void TearDown() override {
    if (mounted_) umount(dir_.c_str());
    TiffWriterLayout::TearDown();
  }
  std::vector<std::string> DiskFiles() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  void ExpectFailedSaveLeftNothing(uint16_t compression, const std::string& text) {
    SCOPED_TRACE("compression " + std::to_string(compression));
    // Noise of 270000 bytes, more than the disk holds however it is coded.
    if (compression >= 2 && compression <= 4) {
      LoadImage(2400, 900, 1, 1);
    } else {
      LoadImage(300, 300, 8, 2, 3);
    }
    for (size_t i = 0; i < rows_.size(); ++i)
      rows_[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    auto& ch = store::Channels[static_cast<size_t>(channel_)];
    ch.ChannelSeek(store::ImageStart);
    uint32_t written = 0;
    ch.ChannelWrite(rows_.data(), static_cast<uint32_t>(rows_.size()), written);
    store::ImageDesc.Compression = compression;
    store::ImageDesc.Predictor = 1;
    const auto before = store::ImageDesc;
    EXPECT_FALSE(formats::WriteTiff(DosName(dir_ / "old.tif"), channel_, 16384, true));
    EXPECT_EQ(store::LastErrorText, cp437::FromUtf8(text));
    EXPECT_EQ(DiskFiles(), std::vector<std::string>{"old.tif"});
    std::ifstream old(dir_ / "old.tif");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "the old file");
    EXPECT_EQ(store::ImageDesc.Compression, before.Compression);
    EXPECT_EQ(store::ImageDesc.TagCount, before.TagCount);
    EXPECT_EQ(store::ImageDesc.RowsPerStrip, before.RowsPerStrip);
    EXPECT_EQ(store::ImageDesc.MotorolaOrder, before.MotorolaOrder);
    EXPECT_EQ(StoreBytes(), rows_);
  }
  std::filesystem::path dir_;
  bool mounted_ = false;
};

TEST_F(TiffWriterDisk, FullDiskFailsWithTheDosTextAndKeepsTheOldFile) {
  MountSmall(0);
  for (uint16_t c : {1, 5, 32773, 3, 4})
    ExpectFailedSaveLeftNothing(c, "Schreibfehler - Disk voll?");
}

TEST_F(TiffWriterDisk, ReadOnlyDirectoryFailsWithTheDosText) {
  MountSmall(MS_RDONLY);
  ExpectFailedSaveLeftNothing(1, "Disk schreibgeschützt");
}

TEST(PackbitsEncode, RowsFromTheFormatDescription) {
  auto encode = [](std::vector<uint8_t> row) {
    std::vector<uint8_t> out(formats::PackbitsBound(static_cast<uint32_t>(row.size())));
    out.resize(
        formats::PackbitsEncodeRow(row.data(), static_cast<uint32_t>(row.size()), out.data()));
    return out;
  };
  EXPECT_EQ(encode({1, 2, 3, 3, 3, 4}), (std::vector<uint8_t>{1, 1, 2, 254, 3, 0, 4}));
  EXPECT_EQ(encode(std::vector<uint8_t>(10, 5)), (std::vector<uint8_t>{247, 5}));
  EXPECT_EQ(encode({9}), (std::vector<uint8_t>{0, 9}));
  // 300 equal bytes: runs of 128, 128 and 44.
  EXPECT_EQ(encode(std::vector<uint8_t>(300, 1)), (std::vector<uint8_t>{129, 1, 129, 1, 213, 1}));
}

TEST(PackbitsEncode, AnyRowDecodesBackWithinTheBound) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<uint8_t> row(1 + rng() % 700);
    const uint32_t alphabet = 1 + rng() % 4 * 80;
    for (uint8_t& b : row) b = static_cast<uint8_t>(rng() % alphabet);
    std::vector<uint8_t> out(formats::PackbitsBound(static_cast<uint32_t>(row.size())) + 64, 0xEE);
    const uint32_t n =
        formats::PackbitsEncodeRow(row.data(), static_cast<uint32_t>(row.size()), out.data());
    ASSERT_LE(n, formats::PackbitsBound(static_cast<uint32_t>(row.size())));
    EXPECT_EQ(out[n], 0xEE);
    // Walk the control bytes: never the no-operation 128.
    for (uint32_t at = 0; at < n;) {
      ASSERT_NE(out[at], 128);
      at += out[at] < 128 ? out[at] + 2u : 2u;
    }
    out.resize(n);
    formats::MemorySource source(out);
    formats::PackbitsReader reader(source);
    reader.Reset();
    std::vector<uint8_t> back(row.size());
    ASSERT_TRUE(reader.Fill(back.data(), static_cast<uint32_t>(back.size())));
    EXPECT_EQ(back, row);
  }
}

}  // namespace
