// ResetImageDesc: nothing of one image survives into the next read.
#include "store/image_desc.h"

#include <gtest/gtest.h>

namespace {

// Every field, set to a value no reader would leave by default. A field
// added to the record changes its size: give it a value here too.
void FillWithGarbage(store::ImageDescRecord& d) {
  static_assert(sizeof(store::ImageDescRecord) == 1528, "fill the new field below");
  d.Width = d.Height = 77;
  d.XResNum = d.XResDen = d.YResNum = d.YResDen = -5;
  d.MaxSampleValue = 999;
  d.GrayCurve.fill(-32768);
  d.StripByteCounts.assign(9, 1234);
  d.StripOffsets.assign(9, 4321);
  d.BytesPerRow = 13;
  d.BitsPerSample = 7;
  d.SamplesPerPixel = 9;
  d.Planes = 3;
  d.Compression = 32773;
  d.Photometric = 5;
  d.RowsPerStrip = 2;
  d.StripsPerPlane = 40;
  d.PlanarConfig = 2;
  d.GrayResponseUnit = 5;
  d.GrayResponseDivisor = 100000;
  d.Artist = d.Software = d.Description = "alt";
  d.Predictor = 2;
  d.FillOrder = 2;
  d.Orientation = 8;
  d.TagCount = 64;
  d.Tags.fill({291, 3, 2, 0xDEADBEEF});
  d.MotorolaOrder = true;
  d.FirstIfdOffset = d.CurrentIfdOffset = d.NextIfdOffset = d.BaseOffset = 17;
  d.WriterError = -1;
  d.WriterWord1 = d.WriterWord2 = 3;
}

TEST(ImageDesc, ResetGivesEveryFieldItsInitialValue) {
  FillWithGarbage(store::ImageDesc);
  ASSERT_NE(store::ImageDesc, store::ImageDescRecord{});
  store::ResetImageDesc();
  EXPECT_EQ(store::ImageDesc, store::ImageDescRecord{});
  // The defaults the readers rely on when a tag is absent.
  EXPECT_EQ(store::ImageDesc.MaxSampleValue, 1);
  EXPECT_EQ(store::ImageDesc.RowsPerStrip, 2147483647);
  EXPECT_EQ(store::ImageDesc.GrayResponseDivisor, 1000);
}

}  // namespace
