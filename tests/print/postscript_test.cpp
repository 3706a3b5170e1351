// The PostScript document: its number format and the byte-exact lines of
// the header, the call and the samples; Ghostscript renders what we write
// as the image (grey and colour, portrait and landscape), finds the
// bounding box we declare, and ps2pdf accepts the file.
#include "print/postscript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "print/print_output.h"
#include "print/print_store_fixture.h"
#include "print/print_test_support.h"
#include "store/image_desc.h"

namespace {

using print_testing::CrLfLines;
using print_testing::ReadFile;
using process_testing::Image;

// A point is 1/72 inch and an inch is 25.4 mm, so 10 mm make 28.3465 points. The render test
// divides by this to turn its round point positions into the job's millimetres.
constexpr double kPointsPerMm = 72.0 / 25.4;

// Positions count from the bottom left of the page, and yMm is the top edge of an upright image:
// with yMm 200 and heightMm 142.5 the lower edge lies at 57.5 mm. Output, paper and title stay
// unset here and are filled in by Print.
print::PsJob Placed(double widthMm, double heightMm, double xMm, double yMm, uint16_t copies = 1) {
  print::PsJob job;
  job.widthMm = widthMm, job.heightMm = heightMm, job.xMm = xMm, job.yMm = yMm;
  job.copies = copies;
  return job;
}

// Zeros are cut only behind the decimal point: 403.93700787 rounds to 403.9370 and loses its last
// zero, while 1e7 keeps all of its own. The blank at the end lets numbers be strung together
// without a separator.
TEST(PsNumber, FourDecimalsWithoutTrailingZerosAndOneBlank) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{595.27559, "595.2756 "}, {0.0, "0 "},
               {272.126, "272.126 "},    {90, "90 "},
               {-12.5, "-12.5 "},        {403.93700787, "403.937 "},
               {0.00001, "0 "},          {1e7, "10000000 "}};
  for (const auto& c : cases) EXPECT_EQ(print::PsNumber(c.value), c.text) << c.value;
  EXPECT_EQ(print::PsInt(800), "800 ");
}

class PostScriptTest : public print_testing::PrintStoreTest {
 protected:
  // Prints to T:\OUT.PS and returns what was written.
  std::string Print(print::PsJob job) {
    // The output name is replaced on each call, so a second Print in a test overwrites the first
    // file. Paper and title are filled in only where the test left them empty; the job is a copy,
    // so the caller's stays as it was.
    job.output = "T:\\OUT.PS";
    if (job.paper.empty()) job.paper = "A4 (210x297 mm)";
    if (job.title.empty()) job.title = "T:\\BILD.TIF";
    EXPECT_TRUE(print::PrintPostScript(job)) << store::LastErrorText;
    return ReadFile(HostPath("out.ps"));
  }
  // The first line after "printimage".
  static std::string FirstDataLine(const std::string& ps) {
    const auto lines = CrLfLines(ps);
    // Comparing i + 1 keeps the access to the next line in range, also when "printimage" is the
    // last line or there are no lines at all.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i] == "printimage") return lines[i + 1];
    return "";
  }
};

TEST_F(PostScriptTest, SampleLinesOfEachKind) {
  Image rgb{2, 1, 8, 3, {255, 0, 0, 0, 0, 255}};
  Load(rgb);
  print::PsJob job = Placed(10, 5, 0, 100);
  job.colour = true;
  EXPECT_EQ(FirstDataLine(Print(job)), "FF00000000FF");
  job.colour = false;
  // Red weighs 3/10 and blue 11/100, each rounded by itself: (3 * 255 + 5) / 10 = 77 = 4D and (11
  // * 255 + 50) / 100 = 28 = 1C.
  EXPECT_EQ(FirstDataLine(Print(job)), "4D1C");

  Image bits{8, 1, 1, 1, {0, 0, 0, 0, 1, 1, 1, 1}};  // the byte 0x0F
  // Loaded with 0 the bits come out inverted, 0F as F0; loaded with 1 they go out as stored.
  Load(bits, 0);
  EXPECT_EQ(FirstDataLine(Print(job)), "F0");
  Load(bits, 1);
  EXPECT_EQ(FirstDataLine(Print(job)), "0F");

  // A 4-bit palette row expands to one entry per pixel.
  Image indexed{3, 1, 4, 1, {1, 2, 1}};
  Load(indexed, 3);
  // Only entries 1 and 2 matter, as the row holds the indexes 1, 2, 1: red, blue, red in colour,
  // and the same three as grey values below.
  store::Palette[1] = {255, 0, 0};
  store::Palette[2] = {0, 0, 255};
  job.colour = true;
  EXPECT_EQ(FirstDataLine(Print(job)), "FF00000000FFFF0000");
  job.colour = false;
  EXPECT_EQ(FirstDataLine(Print(job)), "4D1C4D");
}

TEST_F(PostScriptTest, HeaderCallLineAndEndOfJob) {
  Load(process_testing::RandomImage(800, 600, 8, 1, 1));
  print::PsJob job = Placed(190, 142.5, 10, 200, 2);
  job.title = "C:\\BILDER\\X.TIF";
  const std::string ps = Print(job);
  const auto lines = CrLfLines(ps);
  // This must stop the test, because the checks below index into the lines directly.
  ASSERT_GT(lines.size(), 20u);
  EXPECT_EQ(lines[0], "%!PS-Adobe-2.0 EPSF-2.0");
  EXPECT_EQ(lines[1], "%%Creator: QUOLL Pro 5.49");
  EXPECT_EQ(lines[2], "%%Title: C:\\BILDER\\X.TIF");
  // Left is 10 mm, bottom 200 - 142.5 = 57.5 mm. Right is 10 + 190 = 200 mm and the top is also
  // 200 mm, which is why the last two numbers agree.
  EXPECT_EQ(lines[3], "%%BoundingBox: 28.3465 162.9921 566.9291 566.9291 ");
  EXPECT_EQ(lines[9], "/_picstr 800 string def");
  EXPECT_EQ(lines[10], "_iw _il 8 [_iw 0 0 _il neg 0 0]");
  EXPECT_EQ(lines[13], "a4");
  // The image size in pixels comes first, then the left and top edge in points; the last two
  // numbers are 190 mm and 142.5 mm in points.
  EXPECT_EQ(lines[14], "800 600 28.3465 566.9291 0 538.5827 403.937 ");
  EXPECT_EQ(lines[15], "printimage");
  // 16 lines up to "printimage", one line per image row, three closing lines, and the lone
  // end-of-job byte behind the last line end.
  EXPECT_EQ(lines.size(), 16u + 600 + 3 + 1);
  EXPECT_EQ(lines[16 + 600], "2 #C showpage");
  EXPECT_EQ(lines[17 + 600], "%%Trailer");
  EXPECT_EQ(lines[18 + 600], "%%Pages: 1");
  EXPECT_EQ(lines.back(), "\x04");
}

TEST_F(PostScriptTest, BoundingBoxOfTheA4Example) {
  Load(process_testing::RandomImage(100, 50, 8, 1, 2));
  // 210 mm is the full A4 width, 595.2756 points. The top is at 201 mm, 569.7638 points, and the
  // bottom at 201 - 105 = 96 mm, 272.126 points.
  const auto lines = CrLfLines(Print(Placed(210, 105, 0, 201)));
  EXPECT_EQ(lines[3], "%%BoundingBox: 0 272.126 595.2756 569.7638 ");
}

TEST_F(PostScriptTest, PreAndPostPrintFilesFrameTheJob) {
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before Print needs it.
  std::ofstream(HostPath("PRE.PRN"), std::ios::binary) << "PRE\n";
  std::ofstream(HostPath("POST.PRN"), std::ios::binary) << "POST\n";
  Load(process_testing::RandomImage(4, 2, 8, 1, 3));
  print::PrePrintName = "T:\\PRE.PRN";
  print::PostPrintName = "T:\\POST.PRN";
  std::string ps = Print(Placed(10, 5, 0, 100));
  EXPECT_EQ(ps.substr(0, 6), "PRE\n%!");
  // The 17 characters are 10 of "%%Pages: 1", 2 of the line end and 5 of "POST\n". The byte 4 that
  // ends a job without such a file does not appear here.
  EXPECT_EQ(ps.substr(ps.size() - 17), "%%Pages: 1\r\nPOST\n");
  // A missing file is skipped without a word.
  print::PrePrintName = "T:\\NOTHERE.PRN";
  ps = Print(Placed(10, 5, 0, 100));
  EXPECT_EQ(ps.substr(0, 2), "%!");
}

TEST_F(PostScriptTest, UnwritablePrintFileLeavesNothingBehind) {
  Load(process_testing::RandomImage(4, 2, 8, 1, 3));
  print::PsJob job = Placed(10, 5, 0, 100);
  job.output = "T:\\NODIR\\OUT.PS";
  // This test calls PrintPostScript itself, so it has to name the paper that Print would have
  // filled in.
  job.paper = "A4 (210x297 mm)";
  EXPECT_FALSE(print::PrintPostScript(job));
  EXPECT_FALSE(store::LastErrorText.empty());
  EXPECT_FALSE(std::filesystem::exists(m_.Dir().Path() / "nodir"));
}

// Ghostscript at 144 dpi with 2 points per image pixel: each pixel is a
// block of 2 x 2 device pixels whose centre must hold the pixel's value.
struct RenderCase {
  int samples;
  // RGB output needs both this flag and three samples; the other combinations are rendered and
  // compared as grey.
  bool colour;
  bool landscape;
};

class PostScriptRenderTest : public PostScriptTest,
                             public ::testing::WithParamInterface<RenderCase> {};

TEST_P(PostScriptRenderTest, GhostscriptDrawsTheImage) {
  const RenderCase c = GetParam();
  // Width and height differ so that swapped axes show up in the comparison.
  constexpr int kW = 24, kH = 16, kDpi = 144;
  Image image = process_testing::RandomImage(kW, kH, 8, c.samples, 7);
  Load(image);
  print::PsJob job;
  job.colour = c.colour;
  job.widthMm = 2.0 * kW / kPointsPerMm;
  job.heightMm = 2.0 * kH / kPointsPerMm;
  // In portrait this is the top left corner of the image and the rows run downwards from it. In
  // landscape it is the bottom left corner of the turned image: pixels of a row run up the page
  // and the rows follow to the right.
  const double x0 = c.landscape ? 300 : 72, y0 = c.landscape ? 200 : 720;  // points
  job.xMm = x0 / kPointsPerMm;
  job.yMm = y0 / kPointsPerMm;
  job.rotation = c.landscape ? 90 : 0;
  Print(job);
  const std::string ps = HostPath("out.ps");
  const bool rgbOut = c.colour && c.samples == 3;
  const auto page = print_testing::Ghostscript(ps, rgbOut, kDpi, HostPath("page.pnm"));
  // A page of another width would make the pixel positions below meaningless, so the test ends
  // here.
  ASSERT_EQ(page.width, 595 * 2);  // A4 as Ghostscript rounds it: 595 x 842 points
  const double pageHeight = page.height * 72.0 / kDpi;
  int wrong = 0;
  for (int v = 0; v < kH; ++v)
    for (int u = 0; u < kW; ++u) {
      // The pixel's centre on the page, in points from the bottom left.
      const double x = c.landscape ? x0 + 2 * v + 1 : x0 + 2 * u + 1;
      // Image pixel 0, 0 in portrait has its centre at 73, 719 points. At 2 device pixels per
      // point and a page 842 points high that is column 146 and row (842 - 719) * 2 = 246, as
      // raster rows count from the top.
      const double y = c.landscape ? y0 + 2 * u + 1 : y0 - 2 * v - 1;
      const int col = static_cast<int>(x * kDpi / 72),
                row = static_cast<int>((pageHeight - y) * kDpi / 72);
      const uint8_t* got = page.At(col, row);
      const uint8_t* want = &image.At(u, v);
      if (rgbOut) {
        wrong += got[0] != want[0] || got[1] != want[1] || got[2] != want[2];
      } else {
        // The weights are rounded one by one, as in the printed samples; white gives 77 + 150 + 28
        // = 255.
        const int grey = c.samples == 1 ? want[0]
                                        : (3 * want[0] + 5) / 10 + (59 * want[1] + 50) / 100 +
                                              (11 * want[2] + 50) / 100;
        // Grey may differ by one level in the rendering, while colour must match exactly.
        wrong += std::abs(got[0] - grey) > 1;
      }
    }
  EXPECT_EQ(wrong, 0);

  // The bounding box Ghostscript finds lies within a point of ours.
  const std::string bbox =
      print_testing::CommandOutput("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox '" + ps + "'");
  double gx1, gy1, gx2, gy2;
  // In the format each %% stands for one percent sign. Fewer than four numbers would leave some of
  // the variables unset, hence the hard stop.
  ASSERT_EQ(std::sscanf(bbox.c_str(), "%%%%BoundingBox: %lf %lf %lf %lf", &gx1, &gy1, &gx2, &gy2),
            4)
      << bbox;
  const double w = 2 * kW, h = 2 * kH;
  EXPECT_NEAR(gx1, x0, 1);
  // Turned by 90 degrees the box is 32 points wide and 48 high instead of 48 by 32. It then stands
  // on y0 instead of hanging below it.
  EXPECT_NEAR(gx2, c.landscape ? x0 + h : x0 + w, 1);
  EXPECT_NEAR(gy1, c.landscape ? y0 : y0 - h, 1);
  EXPECT_NEAR(gy2, c.landscape ? y0 + w : y0, 1);

  const std::string pdf = HostPath("out.pdf");
  EXPECT_EQ(std::system(("ps2pdf '" + ps + "' '" + pdf + "'").c_str()), 0);
  // An exit code of 0 alone would also accept an empty file.
  EXPECT_GT(std::filesystem::file_size(pdf), 100u);
}

// Colour and grey output of an RGB image and grey output of a grey one in portrait, then an RGB
// and a grey image in landscape.
INSTANTIATE_TEST_SUITE_P(Kinds, PostScriptRenderTest,
                         ::testing::Values(RenderCase{3, true, false}, RenderCase{3, false, false},
                                           RenderCase{1, false, false}, RenderCase{3, true, true},
                                           RenderCase{1, false, true}));

}  // namespace
