// The view loop's keys on the view state: pan keys against an edge change
// nothing and draw nothing again (unless the last drawing was cut short),
// moves are clamped to the image, and the Esc question decides whether the
// loop ends.
#include <gtest/gtest.h>

#include "display/draw_state.h"
#include "display/render_image.h"
#include "driver/view_loop.h"
#include "scoped_value.h"
#include "store/image_desc.h"

namespace {

class ViewKeys : public ::testing::Test {
 protected:
  ViewKeys() {
    store::ImageDesc = store::ImageDescRecord{};
    store::ImageDesc.Width = 400;
    store::ImageDesc.Height = 300;
    store::ImageModified = false;
    display::DrawAborted = false;
    state_.view.SourceWidth = 320;
    state_.view.SourceHeight = 200;
    state_.view.ZoomIn = 1;
    state_.view.ZoomOut = 1;
    state_.PanStepX = 80;
    state_.PanStepY = 50;
  }
  ~ViewKeys() override { store::ImageDesc = store::ImageDescRecord{}; }

  void At(int32_t left, int32_t top) {
    state_.view.SourceLeft = left;
    state_.view.SourceTop = top;
  }
  void Press(uint8_t scan) {
    state_.Redraw = false;
    driver::DispatchKey(state_, scan, true);
  }

  driver::ViewState state_;
};

TEST_F(ViewKeys, PanKeysAtAnEdgeDoNotRedraw) {
  struct Case {
    uint8_t scan;
    int32_t left, top;
  } cases[] = {
      {71, 0, 40},   {72, 0, 0},   {73, 16, 0},  {75, 0, 0},    {77, 80, 0},
      {79, 80, 10},  {80, 0, 100}, {81, 0, 100}, {115, 0, 0},   {116, 80, 0},
      {118, 0, 100}, {132, 0, 0},  {141, 0, 0},  {145, 0, 100},
  };
  for (const Case& c : cases) {
    At(c.left, c.top);
    Press(c.scan);
    EXPECT_FALSE(state_.Redraw) << int(c.scan);
    EXPECT_EQ(state_.view.SourceLeft, c.left) << int(c.scan);
    EXPECT_EQ(state_.view.SourceTop, c.top) << int(c.scan);
  }
  // A drawing cut short by a key is finished by the next key even then.
  display::DrawAborted = true;
  At(0, 0);
  Press(75);
  EXPECT_TRUE(state_.Redraw);
}

TEST_F(ViewKeys, PanKeysMoveByTheirStepsAndStopAtTheImage) {
  struct Case {
    uint8_t scan;
    int32_t fromLeft, fromTop, left, top;
  } cases[] = {
      {77, 0, 0, 80, 0},  {77, 40, 0, 80, 0},  {75, 50, 0, 0, 0},   {80, 0, 60, 0, 100},
      {72, 0, 60, 0, 10}, {81, 0, 0, 0, 100},  {73, 0, 90, 0, 0},   {79, 8, 0, 80, 0},
      {71, 64, 0, 0, 0},  {116, 0, 0, 8, 0},   {115, 16, 0, 8, 0},  {145, 0, 0, 0, 8},
      {141, 0, 12, 0, 4}, {118, 0, 0, 0, 100}, {132, 0, 100, 0, 0},
  };
  for (const Case& c : cases) {
    At(c.fromLeft, c.fromTop);
    Press(c.scan);
    EXPECT_TRUE(state_.Redraw) << int(c.scan);
    EXPECT_EQ(state_.view.SourceLeft, c.left) << int(c.scan);
    EXPECT_EQ(state_.view.SourceTop, c.top) << int(c.scan);
  }
}

// Alt-1 ... Alt-9 enlarge and 1 ... 9 reduce by their digit, each from
// another zoom so that a key that went elsewhere is seen.
TEST_F(ViewKeys, EveryAltDigitEnlargesAndEveryDigitReducesByItsNumber) {
  testing_support::ScopedValue viewport(display::Drawing.view, {0, 0, 639, 479, true});
  for (int n = 1; n <= 9; ++n) {
    SCOPED_TRACE(n);
    state_.view.ZoomIn = 1;
    state_.view.ZoomOut = 2;
    Press(static_cast<uint8_t>(119 + n));
    EXPECT_TRUE(state_.Redraw);
    EXPECT_EQ(state_.view.ZoomIn, n);
    EXPECT_EQ(state_.view.ZoomOut, 1);
    EXPECT_EQ(state_.view.SourceWidth, 640 / n);

    state_.view.ZoomIn = 2;
    state_.view.ZoomOut = 1;
    state_.Redraw = false;
    driver::DispatchKey(state_, static_cast<uint8_t>('0' + n), false);
    EXPECT_TRUE(state_.Redraw);
    EXPECT_EQ(state_.view.ZoomIn, 1);
    EXPECT_EQ(state_.view.ZoomOut, n);
    EXPECT_EQ(state_.view.SourceWidth, 640 * n);
  }
}

TEST_F(ViewKeys, EscLeavesAnUnchangedImage) {
  driver::DispatchKey(state_, 27, false);
  EXPECT_TRUE(state_.Leave);
}

TEST_F(ViewKeys, ZoomKeysThatChangeNothingDoNotRedraw) {
  // Entf at 1:1 and 1 at 1:1 keep the zoom.
  state_.view.ZoomIn = 1;
  state_.view.ZoomOut = 1;
  Press(83);
  EXPECT_FALSE(state_.Redraw);
  state_.Redraw = false;
  driver::DispatchKey(state_, '1', false);
  EXPECT_FALSE(state_.Redraw);
  driver::DispatchKey(state_, '3', false);
  EXPECT_TRUE(state_.Redraw);
  EXPECT_EQ(state_.view.ZoomOut, 3);
}

}  // namespace
