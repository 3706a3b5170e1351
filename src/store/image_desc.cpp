#include "store/image_desc.h"

namespace store {

ImageDescRecord ImageDesc;
std::array<Rgb, 256> Palette{};
uint16_t PaletteLast = 255;
int32_t ImageStart = 0;
int32_t ImageEnd = 0;
bool ImageModified = false;
PString LastErrorText;

void ResetImageDesc() {
  ImageDescRecord& d = ImageDesc;
  d.BitsPerSample = 1;
  d.MaxSampleValue = static_cast<uint16_t>((1u << d.BitsPerSample) - 1);
  d.SamplesPerPixel = 1;
  d.Planes = 1;
  d.Compression = 1;
  d.Photometric = 1;
  d.RowsPerStrip = 2147483647;
  d.StripsPerPlane = 1;
  d.PlanarConfig = 1;
  d.GrayResponseUnit = 3;
  d.GrayResponseDivisor = 1000;
  d.Artist.clear();
  d.Software.clear();
  d.Description.clear();
  d.Predictor = 1;
  d.FillOrder = 1;
  d.Orientation = 1;
  d.TagCount = 0;
  d.FirstIfdOffset = 0;
  d.CurrentIfdOffset = 0;
  d.NextIfdOffset = 0;
  d.BaseOffset = 0;
  d.WriterWord1 = 0;
  d.WriterWord2 = 0;
}

}  // namespace store
