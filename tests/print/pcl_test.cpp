// The PCL drivers' streams read back by the independent PCL reader: the
// dots of every LaserJet, DeskJet and MT 92 against the printer raster's
// rules, the colour DeskJets' planes against their inks, the job frames
// byte by byte, copies, positions and the refusals.
#include "print/pcl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "print/deskjet.h"
#include "print/mt92.h"
#include "print/pcl_decoder.h"
#include "print/print_output.h"
#include "print/print_store_fixture.h"
#include "print/print_test_support.h"
#include "print/raster_test_support.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "store/keyboard.h"

// Inside the printing tests' namespace: its PCL reader and reference rasters.
namespace print_testing {
namespace {

using process_testing::Image;
using process_testing::RandomImage;

// Kept apart from the text that follows it: inside one literal, "\x1b" directly before an E would
// be read as a longer hex escape, because E is a hex digit. As a std::string it also makes the +
// chains below work.
const std::string kEsc = "\x1b";

// A job of w x h mm whose top-left corner lies 10 mm from the left and
// 96 mm below the top of A4.
print::PclJob Placed(double widthMm, double heightMm, uint16_t copies = 1) {
  print::PclJob job;
  job.copies = copies;
  job.output = "T:\\OUT.PRN";
  job.widthMm = widthMm, job.heightMm = heightMm;
  // y is measured up from the bottom edge, hence 297 - 201 = 96 mm below the top.
  job.xMm = 10, job.yMm = 201;
  return job;
}

// Rounds to the nearest dot: 6 mm is 35.43 dots at 150 dpi, so 35, and 70.87 at 300 dpi, so 71.
uint32_t DotsOf(double mm, int dpi) { return static_cast<uint32_t>(std::lround(mm * dpi / 25.4)); }

class PclTest : public PrintStoreTest {
 protected:
  void SetUp() override {
    PrintStoreTest::SetUp();
    RandomPalette(3);
  }
  // The host's path to the T:\OUT.PRN that Placed names; the file appears there in lower case, as
  // do the files from WriteHostFile.
  std::filesystem::path Out() const { return m_.Dir().Path() / "out.prn"; }
  // Prints with the channel at the image's first row; the stream written.
  template <typename Driver>
  std::string Print(Driver driver, const print::PclJob& job) {
    // Without the removal, a driver that wrote nothing would pass with the stream of the print
    // before. The rewind lets a test print one loaded image many times, as each print reads it
    // from the first row.
    std::filesystem::remove(Out());
    RewindImage();
    EXPECT_TRUE(driver(job)) << store::LastErrorText;
    return ReadFile(Out().string());
  }
  std::string PrintOn(uint8_t printer, const print::PclJob& job) {
    return Print([printer](const print::PclJob& j) { return print::PrintOnPclPrinter(printer, j); },
                 job);
  }
  // The refusal's text; nothing may be left under the print file's name.
  template <typename Driver>
  std::string Refusal(Driver driver, const print::PclJob& job) {
    // An old file would make the existence check below fail for a driver that behaved well.
    std::filesystem::remove(Out());
    RewindImage();
    EXPECT_FALSE(driver(job));
    EXPECT_FALSE(std::filesystem::exists(Out()));
    return store::LastErrorText;
  }
  void WriteHostFile(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // driver opens the file.
    std::ofstream(m_.Dir().Path() / name, std::ios::binary) << text;
  }
};

TEST_F(PclTest, EveryMonoPrinterPrintsTheRaster) {
  const Image rgb = LoadRandom(23, 17, 8, 3, 1);
  const struct {
    uint8_t printer;
    int dpi, compression;
    bool deskJet;
  } printers[] = {{3, 150, 0, false}, {4, 300, 0, false}, {5, 150, 2, false}, {6, 300, 2, false},
                  {7, 600, 2, false}, {8, 150, 2, true},  {9, 300, 2, true}};
  for (const auto& p : printers) {
    SCOPED_TRACE(int{p.printer});
    const PclStream s = DecodePcl(PrintOn(p.printer, Placed(6, 2.5)));
    ASSERT_EQ(s.error, "");
    // Comparing the whole list also proves that the compression is set exactly once in the job.
    EXPECT_EQ(s.Values("*b", 'M'), std::vector<std::string>{std::to_string(p.compression)});
    EXPECT_EQ(s.Values("*r", 'Q').size(), p.deskJet ? 1u : 0u);
    ASSERT_EQ(s.rasters.size(), 1u);
    EXPECT_EQ(s.rasters[0].resolution, p.dpi);
    // The size is computed from the millimetres and not read from the stream, so a driver that
    // rounds otherwise fails here.
    const uint32_t w = DotsOf(6, p.dpi), h = DotsOf(2.5, p.dpi);
    EXPECT_EQ(PlaneDots(s.rasters[0], 0, w), ReferenceDots({rgb, 2, store::Palette}, w, h));
  }
}

TEST_F(PclTest, EveryImageKindEnlargedAndReduced) {
  // Sizes in mm; at 300 dpi 2 mm are 24 dots.
  const ImageCase<double> cases[] = {
      {"grey, black is zero", RandomImage(9, 7, 8, 1, 2), 1, 4, 1},
      {"grey 4, white is zero", RandomImage(40, 30, 4, 1, 3), 0, 2, 3},
      {"1 bit, white is zero", RandomImage(13, 11, 1, 1, 4), 0, 5, 2},
      {"1 bit, black is zero", RandomImage(70, 50, 1, 1, 5), 1, 3, 3},
      {"palette 8", RandomImage(17, 5, 8, 1, 6), 3, 1, 2},
      {"palette 2", RandomImage(30, 8, 2, 1, 7), 3, 2.5, 0.5},
  };
  ForEachLoaded(cases, [this](const ImageCase<double>& c) {
    // Both print at 300 dpi, 4 plain and 6 with PackBits, so one reference serves both codings.
    for (uint8_t printer : {4, 6}) {
      const PclStream s = DecodePcl(PrintOn(printer, Placed(c.width, c.height)));
      ASSERT_EQ(s.error, "");
      ASSERT_EQ(s.rasters.size(), 1u);
      const uint32_t w = DotsOf(c.width, 300), h = DotsOf(c.height, 300);
      EXPECT_EQ(PlaneDots(s.rasters[0], 0, w),
                ReferenceDots({c.image, c.photometric, store::Palette}, w, h));
    }
  });
}

TEST_F(PclTest, JobFrameByteByByte) {
  // One pixel row suffices, since the height of 25.4 / 300 mm used below is a single dot row.
  Load(Image{2, 1, 8, 1, {0, 0}}, 1);  // black: two dots of ink
  WriteHostFile("pre.prn", "<pre>");
  WriteHostFile("post.prn", "<post>");
  print::PrePrintName = "T:\\PRE.PRN";
  print::PostPrintName = "T:\\POST.PRN";
  // 25.4 mm at 300 dpi is 300 dots, a row of 38 bytes; 96 mm from the top
  // is 2721.26 decipoints, 10 mm from the left 283.46.
  const std::string head =
      std::string(1024, '\0') + kEsc + "*rB" + kEsc + "E<pre>" + kEsc + "&l0E" + kEsc + "*t300R";
  // 300 dots are 37 full bytes and 4 dots more, so the last byte is 0xF0 and the plain row counts
  // 38 bytes.
  const std::string place = kEsc + "&a2721V" + kEsc + "&a283H" + kEsc + "*r1A";
  const std::string tail = kEsc + "*rB\x0c" + kEsc + "E<post>";
  // One row of 37 bytes 0xFF and 0xF0, plain, then PackBits.
  const std::string plain = kEsc + "*b38W" + std::string(37, '\xff') + "\xf0";
  EXPECT_EQ(PrintOn(4, Placed(25.4, 25.4 / 300)), head + kEsc + "*b0M" + place + plain + tail);
  // 0xDC is 220, which repeats the next byte 257 - 220 = 37 times; the 0 announces one literal
  // byte, 0xF0. The zero is built with a count because a literal turned into a string would end at
  // it.
  const std::string packed = kEsc + "*b4W\xdc\xff" + std::string(1, '\0') + "\xf0";
  // Printer 9 differs from printer 4 in the *r2Q sent ahead of the compression, and in the packed
  // row.
  EXPECT_EQ(PrintOn(9, Placed(25.4, 25.4 / 300)),
            head + kEsc + "*r2Q" + kEsc + "*b2M" + place + packed + tail);
}

TEST_F(PclTest, EmptyRowIsOneZeroByte) {
  Load(Image{4, 4, 8, 1, std::vector<uint8_t>(16, 255)}, 1);  // white
  // 8 mm are 94 dots, 12 bytes a row, and 25.4 / 100 mm are 3 rows. Trailing zero bytes are left
  // out, but one byte stays, so a blank row still moves the paper on.
  const std::string stream = PrintOn(4, Placed(8, 25.4 / 100));
  const std::string row = kEsc + "*b1W" + std::string(1, '\0');
  const std::string rows = row + row + row;
  // Start, rows and end are searched as one piece, so an extra or a missing row fails.
  EXPECT_NE(stream.find(kEsc + "*r1A" + rows + kEsc + "*rB"), std::string::npos);
  // PackBits codes the same one byte.
  const PclStream packed = DecodePcl(PrintOn(6, Placed(8, 25.4 / 100)));
  ASSERT_EQ(packed.rasters.size(), 1u);
  for (const auto& r : packed.rasters[0].rows) EXPECT_EQ(r[0], std::vector<uint8_t>{0});
}

TEST_F(PclTest, CopiesOnLaserJetsByCommandOnDeskJetsByRepeating) {
  const Image grey = LoadRandom(12, 12, 8, 1, 8, 1);
  print::PclJob job = Placed(2, 2, 3);
  // The printer makes the copies itself: one raster, one page eject, and the count in the &l
  // command.
  const PclStream laser = DecodePcl(PrintOn(6, job));
  EXPECT_EQ(laser.rasters.size(), 1u);
  EXPECT_EQ(laser.Values("&l", 'X'), std::vector<std::string>{"3"});
  EXPECT_EQ(laser.formFeeds, 1);

  const PclStream desk = DecodePcl(PrintOn(9, job));
  ASSERT_EQ(desk.rasters.size(), 3u);
  EXPECT_TRUE(desk.Values("&l", 'X').empty());
  EXPECT_EQ(desk.formFeeds, 3);
  // Each copy brings its own 1024 leading zeros. The reader counts only those between commands, so
  // zeros in the row data do not disturb the sum.
  EXPECT_EQ(desk.zeros, 3 * 1024);
  const Dots expected = ReferenceDots({grey, 1, store::Palette}, 24, 24);
  for (const auto& r : desk.rasters) EXPECT_EQ(PlaneDots(r, 0, 24), expected);
}

TEST_F(PclTest, Refusals) {
  Load(RandomImage(4, 4, 8, 1, 9), 1);
  print::PclJob job = Placed(2, 2, 2);
  // The flag alone is no reason to refuse; it clashes with the two copies set above.
  job.flags = 1;
  job.deskJet = true;
  EXPECT_EQ(Refusal(print::PrintPcl, job), "Seitenaufbau nur f\x81r Einzelausdruck m\x94glich");
  EXPECT_EQ(Refusal(print::PrintMt92, job), "Seitenaufbau nur f\x81r Einzelausdruck m\x94glich");
  // A fresh job has one copy and no flag, so the resolution is the only cause of refusal left.
  job = Placed(2, 2);
  for (uint16_t dpi : {0, 50, 100, 675}) {
    job.resolution = dpi;
    EXPECT_EQ(Refusal(print::PrintPcl, job), "Falsche Aufl\x94sung") << dpi;
  }
  // The LaserJet driver accepts 600, as printer 7 shows; this one does not.
  job.resolution = 600;
  EXPECT_EQ(Refusal(print::PrintMt92, job), "Falsche Aufl\x94sung");
}

bool AKeyWaits() { return true; }
uint8_t Space() { return ' '; }
bool Yes(std::string_view question) {
  EXPECT_EQ(question, "Druckvorgang abbrechen");
  return true;
}

TEST_F(PclTest, AbortOrAShortImageLeaveNoPrintFile) {
  Load(RandomImage(8, 40, 8, 3, 16));
  // The missing row is noticed only when the driver reaches it, after it has begun its work, so
  // this checks the cleanup of a broken job. The three printers stand for the mono, the colour and
  // the MT 92 path.
  store::ImageDesc.Height = 41;  // one row more than the store holds
  for (uint8_t printer : {6, 12, 22})
    EXPECT_EQ(
        Refusal([printer](const print::PclJob& j) { return print::PrintOnPclPrinter(printer, j); },
                Placed(5, 20)),
        "Interner Fehler!")
        << int{printer};
  // With the true height back, only the key can stop the next jobs.
  store::ImageDesc.Height = 40;
  // A key during the raster, "yes" to the question.
  store::KeyPressedHook = AKeyWaits;
  store::ReadKeyHook = Space;
  store::AskHook = Yes;
  for (uint8_t printer : {6, 12, 22})
    EXPECT_EQ(
        Refusal([printer](const print::PclJob& j) { return print::PrintOnPclPrinter(printer, j); },
                Placed(5, 20)),
        "Druckvorgang abgebrochen")
        << int{printer};
  // An aborted job must also give the hook back, or later work would still ask about a key.
  EXPECT_EQ(store::AbortHook, store::NeverAbort);
}

TEST_F(PclTest, PositionInDecipointsNeverBelowZero) {
  // y = 297 is the top edge, so V is 0, and y = 400 would lie 103 mm above it and is held at 0, as
  // is the negative x. Values round to the nearest decipoint: 8390.55 becomes 8391.
  const struct {
    double x, y;
    const char* v;
    const char* h;
  } cases[] = {{0, 297, "0", "0"},
               {10.5, 1, "8391", "298"},  // 296 mm = 8390.55, 10.5 mm = 297.64
               {-5, 400, "0", "0"}};
  for (const auto& c : cases) {
    print::PclJob job = Placed(1, 1);
    job.xMm = c.x, job.yMm = c.y;
    EXPECT_EQ(print::PclPosition(job), kEsc + "&a" + c.v + "V" + kEsc + "&a" + c.h + "H");
  }
}

TEST_F(PclTest, Mt92PagesAndPaperCodes) {
  const Image rgb = LoadRandom(10, 6, 8, 3, 10);
  print::PclJob job = Placed(4, 2, 2);
  for (uint8_t printer : {21, 22}) {
    SCOPED_TRACE(int{printer});
    const int dpi = printer == 21 ? 150 : 300;
    const std::string stream = PrintOn(printer, job);
    const PclStream s = DecodePcl(stream);
    ASSERT_EQ(s.error, "");
    const std::string start = kEsc + "*rB" + kEsc + "E" + kEsc + "&l5H" + kEsc + "&k0W" + kEsc +
                              "&l26A" + kEsc + "*t" + std::to_string(dpi) + "R" + kEsc + "*b2M";
    // rfind from position 0 is a test for a prefix.
    EXPECT_EQ(stream.rfind(start, 0), 0u);
    const uint32_t w = DotsOf(4, dpi), h = DotsOf(2, dpi);
    // H comes before V here, the reverse of PclPosition. The *v width is rounded up to whole
    // bytes: 4 mm at 300 dpi are 47 dots, sent as 48. The final Q value is 1 at 150 dpi and 2 at
    // 300.
    const std::string page = kEsc + "&a283H" + kEsc + "&a2721V" + kEsc + "*v" +
                             std::to_string((w + 7) / 8 * 8) + "S" + kEsc + "*r1A" + kEsc + "*r" +
                             std::to_string(dpi / 150) + "Q";
    // The first page must follow the job's start with nothing in between.
    EXPECT_EQ(stream.find(page), start.size());
    const std::string end = kEsc + "*rB\x0c" + kEsc + "E";
    EXPECT_EQ(stream.substr(stream.size() - end.size()), end);
    // Two copies are two pages, each with its own raster and page eject.
    EXPECT_EQ(s.formFeeds, 2);
    ASSERT_EQ(s.rasters.size(), 2u);
    for (const auto& r : s.rasters)
      EXPECT_EQ(PlaneDots(r, 0, w), ReferenceDots({rgb, 2, store::Palette}, w, h));
  }
  const struct {
    uint16_t paper;
    const char* code;
  } papers[] = {{1, "2"}, {2, "3"}, {3, "26"}, {4, "3420"}};
  for (const auto& p : papers) {
    job.paper = p.paper;
    // The job still asks for two copies, yet one code is expected: the paper is chosen once per
    // job, not per page.
    EXPECT_EQ(DecodePcl(Print(print::PrintMt92, job)).Values("&l", 'A'),
              std::vector<std::string>{p.code});
  }
  // Numbers on both sides of the valid 1 to 4.
  for (uint16_t paper : {0, 5, 7}) {
    job.paper = paper;
    EXPECT_EQ(Refusal(print::PrintMt92, job), "Falsches Papierformat konfiguriert.") << paper;
  }
}

TEST_F(PclTest, ColourDeskJetPlanes) {
  const struct {
    const char* name;
    Image image;
    int photometric;
    uint8_t printer;
    double widthMm, heightMm;
  } cases[] = {
      {"RGB on the 500C, enlarged", RandomImage(7, 5, 8, 3, 11), 2, 11, 3, 2},
      {"RGB on the 550C, reduced", RandomImage(50, 40, 8, 3, 12), 2, 12, 5, 4},
      {"palette 4 on the 550C", RandomImage(9, 9, 4, 1, 13), 3, 13, 2, 2},
      {"palette 8 on the 500C", RandomImage(20, 3, 8, 1, 14), 3, 10, 6, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.image, c.photometric);
    const std::string stream = PrintOn(c.printer, Placed(c.widthMm, c.heightMm));
    const PclStream s = DecodePcl(stream);
    ASSERT_EQ(s.error, "");
    // 10 and 11 print three planes, 12 and 13 four; even numbers are 150 dpi, odd ones 300. The
    // four cases cover each pairing once.
    const int planes = c.printer >= 12 ? 4 : 3;
    const int dpi = c.printer % 2 == 0 ? 150 : 300;
    // The plane count follows the raster's start, which is why the reader still takes it while the
    // raster has no rows.
    EXPECT_NE(stream.find(kEsc + "*r1A" + kEsc + "*o1D" + kEsc + "*o1Q" + kEsc + "*r-" +
                          std::to_string(planes) + "U"),
              std::string::npos);
    ASSERT_EQ(s.rasters.size(), 1u);
    EXPECT_EQ(s.rasters[0].resolution, dpi);
    EXPECT_EQ(s.Values("*b", 'M'), std::vector<std::string>{"2"});
    const uint32_t w = DotsOf(c.widthMm, dpi), h = DotsOf(c.heightMm, dpi);
    const std::vector<Dots> expected = ReferencePlanes(c.image, c.photometric == 3, w, h, planes);
    for (int p = 0; p < planes; ++p) {
      // Checked first because PlaneDots shows a missing plane as blank, which would pass wherever
      // that ink has no dots.
      for (const auto& row : s.rasters[0].rows) ASSERT_EQ(row.size(), static_cast<size_t>(planes));
      EXPECT_EQ(PlaneDots(s.rasters[0], static_cast<size_t>(p), w), expected[p]) << "plane " << p;
    }
  }
}

TEST_F(PclTest, GreyImagesOnColourDeskJetsPrintAsOnTheMonoOnes) {
  const Image grey = LoadRandom(9, 9, 8, 1, 15, 0);
  print::PclJob job = Placed(2, 2, 2);
  const PclStream s = DecodePcl(PrintOn(13, job));
  ASSERT_EQ(s.error, "");
  // No plane count is sent, so the reader stays at one plane, although printer 13 prints colour
  // images with four.
  EXPECT_TRUE(s.Values("*r", 'U').empty());
  EXPECT_EQ(s.Values("*r", 'Q').size(), 2u);
  EXPECT_EQ(s.Values("*b", 'M'), (std::vector<std::string>{"2", "2"}));
  ASSERT_EQ(s.rasters.size(), 2u);
  // The second copy is compared, since it comes out right only if the driver goes back to the
  // image's first row between copies.
  EXPECT_EQ(PlaneDots(s.rasters[1], 0, 24), ReferenceDots({grey, 0, store::Palette}, 24, 24));
}

}  // namespace
}  // namespace print_testing
