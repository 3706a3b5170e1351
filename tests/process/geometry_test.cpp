// Rotation, mirroring and cutting of every layout against ImageMagick's
// -rotate, -flop, -flip and -crop on the same pixels, with the row
// routines, the work buffer's limits and the failures.
#include <gtest/gtest.h>

#include "machine/cp437.h"
#include "process/cut.h"
#include "process/image_rows.h"
#include "process/image_store_fixture.h"
#include "process/mirror.h"
#include "process/orient.h"
#include "process/rotate.h"
#include "process/row_reverse.h"

namespace process {
namespace {

using process_testing::Image;
using process_testing::MagickReference;
using process_testing::RandomImage;

class Geometry : public process_testing::ImageStoreTest {
 protected:
  using ImageStoreTest::ImageStoreTest;
  testing_support::TempDir dir_;
};

struct Operation {
  const char* magick;
  bool (*run)();
};

const Operation kOperations[] = {
    {"-rotate 90", [] { return RotateImage(1, store::ImageDesc); }},
    {"-rotate 180", [] { return RotateImage(2, store::ImageDesc); }},
    {"-rotate 270", [] { return RotateImage(3, store::ImageDesc); }},
    {"-flop", [] { return MirrorRows(store::ImageDesc); }},
    {"-flip", [] { return FlipRows(store::ImageDesc); }},
};

TEST_F(Geometry, EveryLayoutMatchesImageMagick) {
  struct Size {
    int bits, samples;
    int32_t width, height;
  };
  std::vector<Size> sizes = {{4, 1, 1, 3},  {4, 1, 7, 5},  {4, 1, 12, 9},
                             {8, 1, 13, 7}, {8, 1, 1, 1},  {8, 3, 11, 6},
                             {8, 3, 1, 4},  {8, 3, 37, 3}, {8, 3, 70, 2}};
  for (int32_t w = 1; w <= 17; ++w) sizes.push_back({1, 1, w, 3 + w % 5});
  unsigned seed = 1;
  for (const Size& s : sizes) {
    const Image source = RandomImage(s.width, s.height, s.bits, s.samples, seed++);
    for (const Operation& op : kOperations) {
      Load(source);
      ASSERT_TRUE(op.run()) << op.magick;
      EXPECT_EQ(Current(), MagickReference(source, op.magick, dir_))
          << op.magick << " of " << s.width << "x" << s.height << " at " << s.bits * s.samples
          << " bits";
    }
  }
}

TEST_F(Geometry, CutMatchesImageMagickAtEveryBitPosition) {
  struct Frame {
    int bits, samples;
    int32_t left, top, width, height;
  };
  const Frame frames[] = {{1, 1, 3, 1, 9, 4},  {1, 1, 0, 0, 17, 6}, {1, 1, 7, 2, 1, 1},
                          {1, 1, 9, 3, 8, 3},  {4, 1, 1, 0, 5, 6},  {4, 1, 2, 2, 14, 3},
                          {8, 1, 5, 1, 11, 2}, {8, 3, 4, 3, 13, 4}, {8, 3, 0, 0, 19, 7}};
  for (const Frame& f : frames) {
    const Image source = RandomImage(19, 7, f.bits, f.samples, 40 + f.left);
    Load(source);
    ASSERT_TRUE(CutImage(store::ImageChannel, f.left, f.top, f.width, f.height));
    const std::string crop = "-crop " + std::to_string(f.width) + "x" + std::to_string(f.height) +
                             "+" + std::to_string(f.left) + "+" + std::to_string(f.top);
    EXPECT_EQ(Current(), MagickReference(source, crop, dir_)) << crop << " at " << f.bits;
    EXPECT_EQ(store::ImageStart, 0);
  }
}

TEST_F(Geometry, TheExamplesOfAThreeByTwoImage) {
  Image abc{3, 2, 8, 1, {'a', 'b', 'c', 'd', 'e', 'f'}};
  const std::pair<int, std::vector<uint8_t>> cases[] = {
      {1, {'d', 'a', 'e', 'b', 'f', 'c'}},
      {3, {'c', 'f', 'b', 'e', 'a', 'd'}},
      {2, {'f', 'e', 'd', 'c', 'b', 'a'}},
      {4, {'a', 'b', 'c', 'd', 'e', 'f'}},
  };
  for (const auto& [code, want] : cases) {
    Load(abc);
    ASSERT_TRUE(RotateImage(code, store::ImageDesc));
    EXPECT_EQ(Current().values, want) << code;
  }
}

TEST_F(Geometry, FourQuarterTurnsRestoreAnImageFarTallerThanTheSmallestBuffer) {
  // 9000 rows leave 7 bytes of each row in a 65521-byte strip; the buffer
  // then grows, and the result does not depend on how far.
  const Image source = RandomImage(37, 9000, 8, 3, 7);
  Load(source);
  for (int turn = 0; turn < 4; ++turn) ASSERT_TRUE(RotateImage(1, store::ImageDesc)) << turn;
  EXPECT_EQ(Current(), source);
}

// A quarter turn by its definition, for images beyond ImageMagick's size
// limits: destination row i is source column i from the bottom up (90°) or
// source column width - 1 - i from the top down (270°).
Image QuarterTurned(const Image& s, bool clockwise) {
  Image t{s.height, s.width, s.bits, s.samples, {}};
  for (int32_t i = 0; i < s.width; ++i)
    for (int32_t j = 0; j < s.height; ++j)
      for (int c = 0; c < s.samples; ++c) {
        const int32_t x = clockwise ? i : s.width - 1 - i, y = clockwise ? s.height - 1 - j : j;
        t.values.push_back(s.values[(static_cast<size_t>(y) * s.width + x) * s.samples + c]);
      }
  return t;
}

TEST_F(Geometry, RowsAndColumnsBeyondTheSmallestBufferStillWork) {
  // A 33000-byte row leaves no room for two rows in 65521 bytes, and 22000
  // rows of RGB none for one column: the buffer grows to what they need.
  const Image wide = RandomImage(11000, 3, 8, 3, 21);
  for (auto [magick, run] :
       {std::pair{"-flip", +[] { return FlipRows(store::ImageDesc); }},
        std::pair{"-rotate 180", +[] { return Rotate180(store::ImageDesc); }}}) {
    Load(wide);
    ASSERT_TRUE(run()) << magick;
    EXPECT_EQ(Current(), MagickReference(wide, magick, dir_)) << magick;
  }
  const Image tall = RandomImage(2, 22000, 8, 3, 22);
  for (int code : {1, 3}) {
    Load(tall);
    ASSERT_TRUE(RotateImage(code, store::ImageDesc));
    EXPECT_EQ(Current(), QuarterTurned(tall, code == 1)) << code;
  }
}

TEST_F(Geometry, ATurnBuildsBehindTheImageAndAnAbortKeepsIt) {
  const Image source = RandomImage(20, 10, 8, 1, 3);
  Load(source, -1, 4096);
  // The channel stands inside the image: the new rows still go behind it.
  store::Channels[store::ImageChannel].ChannelSeek(100);
  ASSERT_TRUE(RotateImage(1, store::ImageDesc));
  EXPECT_EQ(store::ImageStart, 4096 + 200);
  EXPECT_EQ(store::Channels[store::ImageChannel].ChannelPos(), store::ImageEnd);

  Load(source);
  store::LastErrorText = "alt";
  store::AbortHook = [] { return true; };
  EXPECT_TRUE(RotateImage(3, store::ImageDesc));
  EXPECT_TRUE(store::LastErrorText.empty());
  EXPECT_EQ(Current(), source);
}

TEST_F(Geometry, RefusalsLeaveTheImage) {
  const Image source = RandomImage(6, 4, 8, 1, 5);
  Load(source);
  EXPECT_FALSE(RotateBuildRow(2, 0, nullptr, store::ImageDesc));
  EXPECT_EQ(store::LastErrorText, "Falscher Rotationswinkel");

  store::ImageDesc.PlanarConfig = 2;
  EXPECT_FALSE(CutImage(store::ImageChannel, 0, 0, 2, 2));
  EXPECT_EQ(store::LastErrorText, "Planarkonfiguration 2 nicht unterstützt"_cp437.Str());
  store::ImageDesc.PlanarConfig = 1;
  EXPECT_FALSE(CutImage(store::ImageChannel, 5, 0, 2, 2));  // beyond the right edge
  store::ImageDesc.BitsPerSample = 16;
  for (auto run : {+[] { return MirrorRows(store::ImageDesc); },
                   +[] { return RotateImage(1, store::ImageDesc); }}) {
    EXPECT_FALSE(run());
    EXPECT_EQ(store::LastErrorText, "Bilddatenformat nicht unterstützt"_cp437.Str());
  }
  store::ImageDesc.BitsPerSample = 8;
  EXPECT_EQ(Current(), source);
}

TEST(RowReverse, BitRowsAndTables) {
  // Ten pixels 1100101110 reversed: 0111010011, padding 0.
  uint8_t row[2] = {0b11001011, 0b10000000};
  ReverseRowBits(row, 10, 1);
  EXPECT_EQ(row[0], 0b01110100);
  EXPECT_EQ(row[1], 0b11000000);
  uint8_t nibbles[2] = {0x12, 0x30};
  ReverseRowBits(nibbles, 3, 4);
  EXPECT_EQ(nibbles[0], 0x32);
  EXPECT_EQ(nibbles[1], 0x10);
  EXPECT_EQ(kBitReversal[0x01], 0x80);
  EXPECT_EQ(kBitReversal[0xA0], 0x05);
  EXPECT_EQ(kNibbleSwap[0x1F], 0xF1);
  uint8_t shifted[3] = {0x0F, 0xF0, 0x81};
  ShiftRowLeft(shifted, 3, 4);
  EXPECT_EQ(shifted[0], 0xFF);
  EXPECT_EQ(shifted[1], 0x08);
  EXPECT_EQ(shifted[2], 0x10);
}

TEST_F(Geometry, OrientationsComeUprightAndTheTagIsDropped) {
  // Stored pixel (x, y) of an image in orientation o shows where the TIFF
  // rules put it; ImageMagick's -auto-orient is the reference.
  const Image source = RandomImage(5, 3, 8, 1, 11);
  const char* ops[] = {"",           "",           "-flop",       "-rotate 180", "-flip",
                       "-transpose", "-rotate 90", "-transverse", "-rotate 270"};
  for (int o = 1; o <= 8; ++o) {
    Load(source);
    store::ImageDesc.Orientation = static_cast<int16_t>(o);
    store::ImageDesc.TagCount = 2;
    store::ImageDesc.Tags[0] = {256, 3, 1, 5};
    store::ImageDesc.Tags[1] = {274, 3, 1, static_cast<uint32_t>(o)};
    ASSERT_TRUE(OrientUpright(store::ImageDesc));
    const Image want = o == 1 ? source : MagickReference(source, ops[o], dir_);
    EXPECT_EQ(Current(), want) << "orientation " << o;
    EXPECT_EQ(store::ImageDesc.Orientation, 1);
    EXPECT_EQ(store::ImageDesc.TagCount, o == 1 ? 2 : 1);
    EXPECT_EQ(store::ImageDesc.Tags[0].tag, 256);
  }
}

}  // namespace
}  // namespace process
