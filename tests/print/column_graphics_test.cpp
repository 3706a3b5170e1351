// The column-graphics printers: the records' byte layout, the horizontal
// and vertical moves and the band coding byte for byte, and whole prints
// decoded by the printer-language decoder and compared dot by dot with the
// raster of the image at its place on the page.
#include "print/column_graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "machine/cp437.h"
#include "print/band_decoder.h"
#include "print/print_output.h"
#include "print/print_store_fixture.h"
#include "print/print_test_support.h"
#include "print/printer_records.h"
#include "print/raster_test_support.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"

namespace {

using namespace std::string_literals;
using band_testing::BandDecoder;
using band_testing::Language;
using print::PrinterDefFor;
using print_testing::ReadFile;
using process_testing::Image;
using process_testing::RandomImage;

constexpr int kAnsi = 14, kLqLo = 15, kLqHi = 16, kStylus180 = 17, kStylus360 = 18, kXl24Lo = 19,
              kXl24Hi = 20, kSiemensDr202 = 23, kPt88 = 24;

Language LanguageOf(int printer) {
  switch (printer) {
    case kLqLo:
    case kLqHi:
      return Language::kEscP;
    case kStylus180:
    case kStylus360:
      return Language::kEscP2;
    case kXl24Lo:
    case kXl24Hi:
      return Language::kProprinter;
    case kPt88:
      return Language::kPt88;
    default:
      return Language::kAnsi;
  }
}

const print::PrinterDef& Def(int printer) { return *PrinterDefFor(printer); }

TEST(PrinterRecords, EachColumnPrinterHasItsRecordAndNoOtherIndex) {
  for (int i = 0; i <= 30; ++i) {
    const bool column = (i >= 14 && i <= 20) || i == 23 || i == 24;
    EXPECT_EQ(PrinterDefFor(i) != nullptr, column) << i;
  }
  EXPECT_EQ(PrinterDefFor(kAnsi), PrinterDefFor(kSiemensDr202));
}

TEST(PrinterRecords, TheWorkAreaLayoutOfTheRecords) {
  // Offsets and length prefixes of the fields, read back from the bytes.
  print::PrinterDefBytes b;
  ASSERT_TRUE(print::EncodePrinterDef(Def(kXl24Hi), b));
  const auto str = [&b](int offset) {
    return std::string(reinterpret_cast<const char*>(&b[offset + 1]), b[offset]);
  };
  EXPECT_EQ((std::vector<int>{b[0], b[1], b[2], b[3], b[4]}), (std::vector<int>{8, 1, 1, 0, 0}));
  EXPECT_EQ(b[5] | b[6] << 8, 240);
  EXPECT_EQ(b[7] | b[8] << 8, 144);
  EXPECT_EQ(b[9] | b[10] << 8, 216);
  EXPECT_EQ(b[11] | b[12] << 8, 120);
  EXPECT_EQ(b[13], 0);
  EXPECT_EQ(str(14), "");
  EXPECT_EQ(str(25),
            "\x1b"
            "A\x0c\x1b"
            "2");
  EXPECT_EQ(str(34), "\x1bI\x00\x12"s);
  EXPECT_EQ(str(43), "\x1bJ");
  EXPECT_EQ(str(57),
            "\x1b"
            "d");
  EXPECT_EQ(str(63), "\x00"s);
  EXPECT_EQ(str(73), "\x1bU1");
  EXPECT_EQ(str(91), "\x1bZ");
  EXPECT_EQ(str(106), "\r\x1bJ\x01");
  EXPECT_EQ(str(113), "\r\x1bJ\x17");
  EXPECT_EQ((std::vector<int>{b[120], b[121], b[122]}), (std::vector<int>{13, 10, 12}));

  ASSERT_TRUE(print::EncodePrinterDef(Def(kAnsi), b));
  EXPECT_EQ((std::vector<int>{b[0], b[1], b[3], b[4], b[13]}),
            (std::vector<int>{6, 1, 1, 0x40, 1}));
  EXPECT_EQ(b[11] | b[12] << 8, 720);
  EXPECT_EQ(str(14), "\x1b[0;9792s");
  EXPECT_EQ(str(73), "\x1b[2{\x1b[1q");
  EXPECT_EQ(str(91), "");
  EXPECT_EQ(str(96), "\x1bP");
  EXPECT_EQ(str(101), "\x1b\\");
  EXPECT_EQ(str(113), "\r\x1b[55e");
  // Every record fits its fields; a string too long for one is refused.
  for (int i : {kAnsi, kLqLo, kLqHi, kStylus180, kStylus360, kXl24Lo, kXl24Hi, kPt88})
    EXPECT_TRUE(print::EncodePrinterDef(Def(i), b)) << i;
  print::PrinterDef tooLong = Def(kLqLo);
  tooLong.graphics = "\x1b*\x27\x27";
  EXPECT_FALSE(print::EncodePrinterDef(tooLong, b));
}

TEST(ColumnMoves, LinePrefixForEachKindOfRecord) {
  const std::string epsonPitch = "\x1bx\x00\x1bP\x12"s;
  const struct {
    int printer;
    int32_t units;
    std::string bytes;
  } cases[] = {
      {kLqLo, 0, "\x1b\\\x00\x00"s},
      {kLqLo, 100, "\x1b\\\x64\x00"s},
      {kLqLo, 255, "\x1b\\\xff\x00"s},
      // 300 units at 120 per inch: 25 blanks at 10 cpi, then a move of 0.
      {kLqLo, 300, epsonPitch + std::string(25, ' ') + "\x1b\\\x00\x00"s},
      {kLqLo, 256, epsonPitch + std::string(21, ' ') + "\x1b\\\x04\x00"s},
      {kStylus360, 300, epsonPitch + std::string(16, ' ') + "\x1b\\\x0c\x00"s},
      {kXl24Lo, 300,
       "\x1bI\x00\x12"s + std::string(25, ' ') +
           "\x1b"
           "d\x00\x00"s},
      {kLqLo, -40, "\x1b\\\x00\x00"s},  // left of the paper: at the edge
      // No position command: no count, the fine blanks repeated.
      {kPt88, 5, "\r\x1b[4w     "},
      {kPt88, 300, "\x1b[1w" + std::string(300, ' ') + "\r\x1b[4w"},
      {kAnsi, 100, "\x1b[100a"},
      {kAnsi, 300, "\x1b[0;10m    \x1b[12a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(print::LinePrefix(Def(c.printer), c.units), c.bytes) << c.printer << " " << c.units;
}

TEST(ColumnMoves, VerticalFeedInLinesAndFineSteps) {
  const struct {
    int printer;
    int32_t units;
    std::string bytes;
  } cases[] = {
      {kLqLo, 100, "\n\n\n\x1bJ\x0a"},           // 30 units a line at 1/180 inch
      {kXl24Lo, 216, "\n\n\n\n\n\n\x1bJ\x00"s},  // 36 units a line at 1/216 inch
      {kLqLo, 0, "\x1bJ\x00"s},
      {kLqLo, -5, "\x1bJ\x00"s},
      {kPt88, 30, "\n\n\x1b[1x\n\n\n\n\n\n"},  // LF repeated at 1/72 inch
      {kAnsi, 250, "\n\n\x1b[10e"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(print::VerticalFeed(Def(c.printer), c.units), c.bytes) << c.printer << " " << c.units;
}

// A band of the record's shape with the given dots (row, column) set.
std::vector<uint8_t> Band(const print::PrinterDef& d, uint32_t bytesPerRow,
                          std::initializer_list<std::pair<int, int>> dots) {
  std::vector<uint8_t> band(size_t{bytesPerRow} * d.pins * (d.extraPasses + 1u), 0);
  for (auto [row, column] : dots)
    band[size_t(row) * bytesPerRow + column / 8] |= static_cast<uint8_t>(0x80 >> column % 8);
  return band;
}

TEST(ColumnBand, BytesOfOneBand) {
  // Pins 0 and 7 in column 0, pin 3 in column 9; the right part of the
  // three-byte rows is empty and is not sent.
  const print::PrinterDef& lq = Def(kLqLo);
  print::ColumnBander lqBander(lq, "<");
  auto band = Band(lq, 3, {{0, 0}, {7, 0}, {3, 9}});
  std::string columns = "\x81"s + std::string(8, '\0') + "\x10";
  EXPECT_EQ(lqBander.Encode(band.data(), 3, 8, 1), "<\x1bL\x0a\x00"s + columns + "\r\x1bJ\x18");
  // An empty band still sends the pass with no columns.
  band = Band(lq, 3, {});
  EXPECT_EQ(lqBander.Encode(band.data(), 3, 8, 1), "<\x1bL\x00\x00\r\x1bJ\x18"s);
  // Three bytes a column, only the first with dots.
  const print::PrinterDef& stylus = Def(kStylus180);
  print::ColumnBander stylusBander(stylus, "");
  band = Band(stylus, 1, {{1, 1}});
  EXPECT_EQ(stylusBander.Encode(band.data(), 1, 8, 1),
            "\x1b*\x27\x02\x00\x00\x00\x00\x40\x00\x00\r\x1bJ\x08"s);
  // Interleaved: even rows in the first pass, odd rows after the pass feed.
  const print::PrinterDef& hi = Def(kLqHi);
  print::ColumnBander hiBander(hi, "<");
  band = Band(hi, 1, {{0, 0}, {15, 1}});
  EXPECT_EQ(hiBander.Encode(band.data(), 1, 8, 2),
            "<\x1bZ\x01\x00\x80\r\x1bJ\x01<\x1bZ\x02\x00\x00\x01\r\x1bJ\x17"s);
  // ANSI: six pins from bit 0, 40h added, the data between DCS and ST
  // with no count; column 2's only dot is in the second pass.
  const print::PrinterDef& ansi = Def(kAnsi);
  print::ColumnBander ansiBander(ansi, "<");
  band = Band(ansi, 1, {{0, 0}, {2, 0}, {10, 0}, {11, 2}});
  EXPECT_EQ(ansiBander.Encode(band.data(), 1, 6, 2),
            "<\x1bP\x63\x1b\\\r\x1b[5e<\x1bP\x40\x40\x60\x1b\\\r\x1b[55e"s);
  // PT88: the count as text, first pin in bit 0.
  const print::PrinterDef& pt = Def(kPt88);
  print::ColumnBander ptBander(pt, "");
  band = Band(pt, 2, {{7, 11}});
  EXPECT_EQ(ptBander.Encode(band.data(), 2, 8, 1),
            "\x1b[12y"s + std::string(11, '\0') + "\x80\r\n");
  // A band of another shape is refused.
  EXPECT_EQ(lqBander.Encode(band.data(), 2, 8, 2), "");
}

TEST(ColumnBand, DecodedBandsGiveBackEveryDot) {
  for (int printer : {kAnsi, kLqLo, kLqHi, kStylus180, kStylus360, kXl24Lo, kXl24Hi, kPt88}) {
    SCOPED_TRACE(printer);
    const print::PrinterDef& d = Def(printer);
    const uint32_t bytesPerRow = 5, rows = d.pins * (d.extraPasses + 1u);
    std::mt19937 random(static_cast<unsigned>(printer));
    std::vector<uint8_t> band(bytesPerRow * rows);
    for (auto& b : band) b = static_cast<uint8_t>(random() & random());
    band.back() = 0;  // a short last pass for some records
    print::ColumnBander bander(d, "");
    const band_testing::Decoded out =
        BandDecoder(LanguageOf(printer), d.hDpi, d.vDpi)
            .Decode(bander.Encode(band.data(), bytesPerRow, d.pins, d.extraPasses + 1u));
    ASSERT_EQ(out.error, "");
    std::set<std::pair<int64_t, int64_t>> want;
    for (uint32_t r = 0; r < rows; ++r)
      for (uint32_t k = 0; k < bytesPerRow * 8; ++k)
        if (band[r * bytesPerRow + k / 8] & (0x80 >> k % 8)) want.insert({k, r});
    EXPECT_EQ(out.pages[0], want);
    EXPECT_LE(out.worstOffGrid, 0.34);
  }
}

class ColumnPrintTest : public print_testing::PrintStoreTest {
 protected:
  // The job placed 3 1/12 inch from the left and 2 1/12 inch from the top
  // of A4: positions on every record's grid, coarse and fine.
  static print::ColumnJob Placed(double widthMm, double heightMm) {
    print::ColumnJob job;
    job.output = "T:\\OUT.PRN";
    job.widthMm = widthMm, job.heightMm = heightMm;
    job.xMm = 25.4 * 37 / 12;
    job.yMm = 297 - 25.4 * 25 / 12;
    return job;
  }
  // Prints with the image channel at the image's first row, as the dialog
  // leaves it.
  std::string Print(int printer, const print::ColumnJob& job) {
    RewindImage();
    EXPECT_TRUE(print::PrintColumnGraphics(printer, job)) << store::LastErrorText;
    return ReadFile(HostPath("out.prn"));
  }
};

TEST_F(ColumnPrintTest, EveryRecordPrintsTheRasterAtItsPlace) {
  const Image image = LoadRandom(37, 29, 8, 1, 5, 1);
  for (int printer : {kAnsi, kLqLo, kLqHi, kStylus180, kStylus360, kXl24Lo, kXl24Hi, kPt88}) {
    SCOPED_TRACE(printer);
    const print::PrinterDef& d = Def(printer);
    // One inch wide, half an inch high (one band on the PT88, whose band
    // feed moves one line of 1/72 inch).
    const double heightMm = printer == kPt88 ? 8 * 25.4 / 72 : 12.7;
    const std::string stream = Print(printer, Placed(25.4, heightMm));
    const uint32_t width = d.hDpi,
                   height = static_cast<uint32_t>(std::lround(heightMm / 25.4 * d.vDpi));
    const auto dots = print_testing::ReferenceDots({image, 1, store::Palette}, width, height);
    const int64_t left = std::lround(std::lround(d.hUnits * 37.0 / 12) * double(d.hDpi) / d.hUnits);
    const int64_t top = d.vDpi * 25 / 12;
    std::set<std::pair<int64_t, int64_t>> want;
    for (uint32_t j = 0; j < height; ++j)
      for (uint32_t k = 0; k < width; ++k)
        if (dots[j][k]) want.insert({left + k, top + j});
    const band_testing::Decoded out =
        BandDecoder(LanguageOf(printer), d.hDpi, d.vDpi).Decode(stream);
    ASSERT_EQ(out.error, "");
    EXPECT_FALSE(out.spaceBeforePitch);
    ASSERT_EQ(out.formFeeds, 1);
    EXPECT_EQ(out.pages[0], want);
    EXPECT_TRUE(out.pages[1].empty());
    EXPECT_LE(out.worstOffGrid, 0.34);
    // The job's frame: the init string first and last, the form feed
    // after the line spacing and pitch strings.
    EXPECT_EQ(stream.substr(0, d.init.size() + d.lineSpacing.size()),
              std::string(d.init) + std::string(d.lineSpacing));
    EXPECT_EQ(stream.substr(stream.size() - d.init.size()), d.init);
    const std::string tail = std::string(d.lineSpacing) + std::string(d.pitch) + "\f";
    EXPECT_EQ(stream.substr(stream.size() - d.init.size() - tail.size(), tail.size()), tail);
  }
}

TEST_F(ColumnPrintTest, CopiesRepeatThePageAndNeedTheWholeJob) {
  Image bits{16, 8, 1, 1, {}};
  for (int i = 0; i < 16 * 8; ++i) bits.values.push_back(static_cast<uint8_t>((i * 7) % 3 == 0));
  Load(bits, 0);  // white is zero: the bits are the ink
  print::ColumnJob job = Placed(16 * 25.4 / 120, 8 * 25.4 / 60);  // the image's own dots
  job.copies = 2;
  const std::string stream = Print(kLqLo, job);
  const band_testing::Decoded out = BandDecoder(Language::kEscP, 120, 60).Decode(stream);
  ASSERT_EQ(out.error, "");
  ASSERT_EQ(out.formFeeds, 2);
  EXPECT_EQ(out.pages[0], out.pages[1]);
  std::set<std::pair<int64_t, int64_t>> want;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      if (bits.values[y * 16 + x]) want.insert({370 + x, 125 + y});
  EXPECT_EQ(out.pages[0], want);

  job.flags = 1;
  EXPECT_FALSE(print::PrintColumnGraphics(kLqLo, job));
  EXPECT_EQ(store::LastErrorText, "Seitenaufbau nur für Einzelausdruck möglich"_cp437.Str());
}

TEST_F(ColumnPrintTest, PrePrintAndPostPrintFramesTheJob) {
  Load(Image{8, 8, 1, 1, std::vector<uint8_t>(64, 0)}, 0);
  std::ofstream(HostPath("pre.prn"), std::ios::binary) << "PRE";
  std::ofstream(HostPath("post.prn"), std::ios::binary) << "POST";
  print::PrePrintName = "T:\\PRE.PRN";
  print::PostPrintName = "T:\\POST.PRN";
  std::string stream = Print(kLqLo, Placed(10, 5));
  EXPECT_EQ(stream.substr(0, 5), "\x1b@PRE");
  EXPECT_EQ(stream.substr(stream.size() - 6), "\x1b@POST");
  // A missing file is skipped without a word.
  print::PrePrintName = "T:\\NONE.PRN";
  stream = Print(kLqLo, Placed(10, 5));
  EXPECT_EQ(stream.substr(0, 3), "\x1b@\x1b");
  EXPECT_EQ(store::LastErrorText, "");
}

TEST_F(ColumnPrintTest, RefusedPrintersAndSizesBeyondReason) {
  Load(RandomImage(5, 5, 8, 1, 1), 1);
  for (int printer : {0, 13, 21, 22, 25}) {
    EXPECT_FALSE(print::PrintColumnGraphics(printer, Placed(10, 10)));
    EXPECT_EQ(store::LastErrorText, "Kein Treiber für diesen Druckertyp vorhanden"_cp437.Str());
  }
  EXPECT_EQ(m_.Dir().Files(), std::vector<std::string>{"prog"});
  // A raster the engine refuses leaves no print file behind.
  store::ImageDesc.BitsPerSample = 3;
  EXPECT_FALSE(print::PrintColumnGraphics(kLqLo, Placed(10, 10)));
  EXPECT_EQ(store::LastErrorText, "Interner Fehler!");
  EXPECT_EQ(m_.Dir().Files(), std::vector<std::string>{"prog"});
  store::ImageDesc.BitsPerSample = 8;
  // A width of 0.01 mm is still one dot; offsets beyond the paper start at
  // its edges.
  print::ColumnJob job = Placed(0.01, 0.01);
  job.xMm = -50, job.yMm = 400;
  const std::string stream = Print(kLqLo, job);
  const band_testing::Decoded out = BandDecoder(Language::kEscP, 120, 60).Decode(stream);
  ASSERT_EQ(out.error, "");
  EXPECT_LE(out.pages[0].size(), 1u);
  EXPECT_EQ(out.passColumns.size(), 1u);
}

TEST_F(ColumnPrintTest, ALongPrintDoesNotLookLikeAWaitForAKey) {
  // Thousands of abort checks: each must follow output the machine sees,
  // or the machine takes the job for a program waiting for a key (and a
  // key script would type into it; here the host has no keys and faults).
  Load(RandomImage(4, 24000, 8, 1, 9), 1);
  testing_support::KeyFeeder noKeys(m_.Pc());
  const std::string stream = Print(kLqLo, Placed(1, 24000 * 25.4 / 60));
  EXPECT_EQ(BandDecoder(Language::kEscP, 120, 60).Decode(stream).passColumns.size(), 3000u);
}

TEST_F(ColumnPrintTest, AKeyDuringTheRasterAsksAndAbortsTheJob) {
  Load(RandomImage(40, 400, 8, 1, 3), 1);
  // An Esc waits in the BIOS keyboard buffer when the first check runs.
  m_.Pc().Mem().Write16(0x41E, 0x011B);
  m_.Pc().Mem().Write16(0x41A, 0x1E);
  m_.Pc().Mem().Write16(0x41C, 0x20);
  static std::vector<std::string> asked;
  asked.clear();
  store::AskHook = [](std::string_view q) {
    asked.emplace_back(q);
    return true;
  };
  RewindImage();
  EXPECT_FALSE(print::PrintColumnGraphics(kStylus360, Placed(150, 150)));
  EXPECT_EQ(store::LastErrorText, "Druckvorgang abgebrochen");
  EXPECT_EQ(asked, std::vector<std::string>{"Druckvorgang abbrechen"});
  EXPECT_EQ(m_.Dir().Files(), std::vector<std::string>{"prog"});
}

}  // namespace
