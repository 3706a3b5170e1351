#include "display/render_view.h"

#include <gtest/gtest.h>

namespace display {
namespace {

ViewBounds Vga640(int32_t imageWidth, int32_t imageHeight) {
  return {0, 0, 640, 480, imageWidth, imageHeight};
}

TEST(FitDestination, CentresASmallImageOnMultiplesOfEight) {
  ImageView view;
  const ViewBounds bounds = Vga640(100, 50);
  EXPECT_TRUE(WholeImageView(view, bounds));
  FitDestination(view, bounds);
  EXPECT_EQ(view.DestWidth, 640);
  EXPECT_EQ(view.DestHeight, 320);
  EXPECT_EQ(view.DestX, 0);
  EXPECT_EQ(view.DestY, 80);
  // Drawn once, the whole-image view does not change again.
  EXPECT_FALSE(WholeImageView(view, bounds));

  // A tall image: narrower than the viewport, centred horizontally.
  ImageView tall;
  const ViewBounds tallBounds = {8, 16, 632, 464, 300, 1000};
  WholeImageView(tall, tallBounds);
  FitDestination(tall, tallBounds);
  EXPECT_EQ(tall.DestHeight, 464);
  EXPECT_EQ(tall.DestWidth, 464 * 300 / 1000);
  EXPECT_EQ(tall.DestX, ((8 + 316 - 139 / 2) / 8) * 8);
  EXPECT_EQ(tall.DestY, 16);
}

TEST(FitDestination, ShrinksTheDestinationWhenTheSourceExceedsTheImageAndClampsTheSource) {
  ImageView view;
  view.SourceLeft = 900;
  view.SourceTop = -30;
  view.SourceWidth = 1280;  // zoomed out by 2 on a 1000 x 400 image
  view.SourceHeight = 960;
  FitDestination(view, Vga640(1000, 400));
  EXPECT_EQ(view.SourceWidth, 1000);
  EXPECT_EQ(view.SourceHeight, 400);
  // 640 * 1000 / 1280 = 500 wide, 480 * 400 / 960 = 200 high: proportions kept.
  EXPECT_EQ(view.DestWidth, 500);
  EXPECT_EQ(view.DestHeight, 200);
  EXPECT_EQ(view.SourceLeft, 0);
  EXPECT_EQ(view.SourceTop, 0);
  EXPECT_EQ(view.DestX, 64);   // (320 - 250) rounded down to 64
  EXPECT_EQ(view.DestY, 136);  // (240 - 100) rounded down to 136
}

TEST(FitDestination, KeepsAtLeastOneRowForAVeryWideImage) {
  ImageView view;
  const ViewBounds bounds = Vga640(100000, 1);
  WholeImageView(view, bounds);
  FitDestination(view, bounds);
  EXPECT_EQ(view.DestWidth, 640);
  EXPECT_EQ(view.DestHeight, 1);
}

TEST(ZoomViews, ZoomInShowsAFractionOfTheViewportAroundTheCentre) {
  ImageView view;
  view.SourceLeft = 0;
  view.SourceWidth = 1000;  // centre x 500
  view.SourceTop = 100;
  view.SourceHeight = 600;  // centre y 400
  const ViewBounds bounds = Vga640(4000, 3000);
  EXPECT_TRUE(ZoomInView(view, 2, bounds));
  EXPECT_EQ(view.SourceWidth, 320);
  EXPECT_EQ(view.SourceHeight, 240);
  EXPECT_EQ(view.SourceLeft, 336);  // 500 - 160 = 340, down to a multiple of 8
  EXPECT_EQ(view.SourceTop, 280);
  EXPECT_EQ(view.ZoomIn, 2);
  EXPECT_EQ(view.ZoomOut, 1);
  EXPECT_FALSE(ZoomInView(view, 2, bounds));  // same zoom: unchanged
  FitDestination(view, bounds);
  EXPECT_EQ(view.DestWidth, 640);  // each image pixel a 2 x 2 block
  EXPECT_EQ(view.DestHeight, 480);
}

// A factor that does not divide the screen shows the whole image pixels
// that fit (rounded down), so every one is an exact n x n block.
TEST(ZoomViews, ZoomInByAFactorThatDoesNotDivideTheScreenRoundsTheSourceDown) {
  struct Case {
    int32_t width, height;
    int n;
    int32_t sourceWidth, sourceHeight;
  } cases[] = {
      {640, 480, 3, 213, 160}, {640, 480, 7, 91, 68},  {640, 480, 9, 71, 53},
      {320, 200, 3, 106, 66},  {800, 600, 7, 114, 85}, {1024, 768, 9, 113, 85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " zoom " << c.n);
    ImageView view;
    view.SourceWidth = 4000;
    view.SourceHeight = 3000;
    const ViewBounds bounds = {0, 0, c.width, c.height, 4000, 3000};
    ZoomInView(view, c.n, bounds);
    FitDestination(view, bounds);
    EXPECT_EQ(view.SourceWidth, c.sourceWidth);
    EXPECT_EQ(view.SourceHeight, c.sourceHeight);
    EXPECT_LE(view.SourceWidth * c.n, c.width);
    EXPECT_LE(view.SourceHeight * c.n, c.height);
  }
}

TEST(ZoomViews, ZoomOutShowsAMultipleOfTheViewport) {
  ImageView view;
  view.SourceWidth = 640;
  view.SourceHeight = 480;
  view.SourceLeft = 1000;
  view.SourceTop = 800;
  const ViewBounds bounds = Vga640(3000, 2000);
  EXPECT_TRUE(ZoomOutView(view, 3, bounds));
  EXPECT_EQ(view.SourceWidth, 1920);
  EXPECT_EQ(view.SourceHeight, 1440);
  EXPECT_EQ(view.SourceLeft, (1320 - 960) & ~7);
  EXPECT_EQ(view.SourceTop, 1040 - 720);
  EXPECT_EQ(view.ZoomIn, 1);
  EXPECT_EQ(view.ZoomOut, 3);
  EXPECT_FALSE(ZoomOutView(view, 3, bounds));
  EXPECT_TRUE(ZoomInView(view, 1, bounds));  // 1:1 is a change from 1:3

  // A factor whose 16-bit product would wrap still gives a sound view.
  ImageView far;
  far.SourceWidth = 640;
  far.SourceHeight = 480;
  ZoomOutView(far, 200, bounds);
  EXPECT_EQ(far.SourceWidth, 128000);
  FitDestination(far, bounds);
  EXPECT_EQ(far.SourceWidth, 3000);
  EXPECT_GE(far.DestWidth, 1);
}

}  // namespace
}  // namespace display
