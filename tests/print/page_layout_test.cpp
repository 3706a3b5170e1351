// The print dialog's arithmetic: the fit to the printable area, the
// height for a width and stretch factor, the centred offsets, landscape,
// and extreme sizes that must give finite values.
#include "print/page_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using print::AreaOf;
using print::kPapers;
using print::PrintSettings;

// Index into kPapers; the expected values below rest on its 210 x 297 mm.
constexpr int kA4 = 3;

TEST(PageLayout, FitsAndCentresOnThePaper) {
  // The first four fields go in, the last four are expected. Here y is the image's top edge
  // measured up from the bottom of the paper, so centring gives (297 + 105) / 2 = 201 in the first
  // case, and x is (210 - 148.5) / 2 = 30.75 in the second.
  const struct {
    int32_t w, h;
    double stretch;
    bool landscape;
    double width, height, x, y;
  } cases[] = {
      {1000, 500, 1, false, 210, 105, 0, 201},               // wide image: the width limits
      {500, 1000, 1, false, 148.5, 297, 30.75, 297},         // tall image: the height limits
      {1000, 500, 2, false, 210, 210, 0, 253.5},             // the factor doubles the height
      {1000, 500, 1, true, 297, 148.5, 0, 105 + 148.5 / 2},  // landscape: 297 x 210
  };
  const PrintSettings s;
  for (const auto& c : cases) {
    // Each step feeds the next: area, width, height from that width, then offsets from all three.
    const print::PrintableArea a = AreaOf(s, kPapers[kA4], c.landscape);
    const double width = print::DefaultWidth(a, c.stretch, c.w, c.h);
    const double height = print::HeightFor(width, c.stretch, c.w, c.h);
    const print::Offsets o = print::CentredOffsets(s, a, width, height, c.landscape);
    EXPECT_NEAR(width, c.width, 1e-9) << c.w << "x" << c.h;
    EXPECT_NEAR(height, c.height, 1e-9) << c.w << "x" << c.h;
    EXPECT_NEAR(o.x, c.x, 1e-9) << c.w << "x" << c.h;
    EXPECT_NEAR(o.y, c.y, 1e-9) << c.w << "x" << c.h;
  }
}

TEST(PageLayout, MarginsShrinkTheAreaAndLandscapeTurnsTheOffsets) {
  PrintSettings s;
  s.marginLeft = 10, s.marginRight = 20, s.marginTop = 5, s.marginBottom = 15;
  // 210 - 10 - 20 = 180 and 297 - 5 - 15 = 277; landscape swaps the two.
  const print::PrintableArea portrait = AreaOf(s, kPapers[kA4], false);
  EXPECT_DOUBLE_EQ(portrait.width, 180);
  EXPECT_DOUBLE_EQ(portrait.height, 277);
  const print::PrintableArea landscape = AreaOf(s, kPapers[kA4], true);
  EXPECT_DOUBLE_EQ(landscape.width, 277);
  EXPECT_DOUBLE_EQ(landscape.height, 180);
  // In landscape x counts from the bottom margin and y from the right one: 15 + 88.5 = 103.5 and
  // 20 + 115 = 135. Turned back to portrait they become 210 - 135 = 75 and 103.5.
  const print::Offsets o = print::CentredOffsets(s, landscape, 100, 50, true);
  EXPECT_DOUBLE_EQ(o.x, 15 + (277 - 100) / 2.0);
  EXPECT_DOUBLE_EQ(o.y, 20 + (180 + 50) / 2.0);
  const print::Offsets turned = print::TurnedOffsets(o, kPapers[kA4]);
  EXPECT_DOUBLE_EQ(turned.x, 210 - o.y);
  EXPECT_DOUBLE_EQ(turned.y, o.x);
}

TEST(PageLayout, ExtremeSizesStayFinite) {
  const PrintSettings s;
  const print::PrintableArea a = AreaOf(s, kPapers[kA4], false);
  // The height limits, leaving a width of 297 / 60000 = 0.00495 mm, which must not collapse to
  // zero.
  const double thin = print::DefaultWidth(a, 1, 1, 60000);
  EXPECT_TRUE(std::isfinite(thin));
  EXPECT_GT(thin, 0);
  EXPECT_NEAR(print::HeightFor(thin, 1, 1, 60000), 297, 1e-6);
  // A zero factor or image side yields 0, not a division by zero.
  EXPECT_EQ(print::DefaultWidth(a, 0, 100, 100), 0);
  EXPECT_EQ(print::DefaultWidth(a, 1, 0, 100), 0);
  // The product 1e616 is beyond a double, and 0 is expected in place of infinity.
  EXPECT_EQ(print::HeightFor(1e308, 1e308, 1, 2), 0);
  EXPECT_NEAR(print::HeightFor(0.01, 1, 60000, 1), 0.01 / 60000, 1e-15);
}

}  // namespace
