/*
 * Loads a picture in two passes joined by shared state. ReadPcdHeader recognises the kind of file
 * by its signature, fills ImageDesc and notes in dataPosition where the pixels start. ReadPcdImage
 * relies on both, so it has to follow a header pass over the same file. It reads two rows at a
 * time, converts them to RGB through the tables and appends them to the chosen store channel.
 */
#include "formats/pcd_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "formats/tiff_file.h"
#include "machine/cp437.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/services.h"

namespace formats {
namespace {

using store::ImageDesc;
using store::LastErrorText;
using store::PString;

constexpr auto kWrongFormat = "Falsches PCD-Format"_cp437;
constexpr auto kNoImages = "Datei enthält keine Bilder"_cp437;
constexpr auto kStoreFull = "Zuwenig EMS/XMS- oder Plattenspeicher."_cp437;
constexpr int16_t kDosReadError = 100;

constexpr int64_t kImagePackSignature = 2048;
constexpr int64_t kBaseImage = 196608;
constexpr int64_t kThumbnails = 10240;
constexpr int64_t kOrientationByte = 4610;
constexpr int64_t kOverviewCount = 11;
constexpr int32_t kBaseWidth = 768, kBaseHeight = 512;
constexpr int32_t kThumbWidth = 192, kThumbHeight = 128;
// Luminance of two rows and the two chrominance half rows.
constexpr int64_t kThumbBytes = int64_t{kThumbHeight} / 2 * (3 * kThumbWidth);

// TIFF orientation by the two low bits of the orientation byte.
constexpr std::array<int16_t, 4> kOrientation = {1, 8, 3, 6};

// Start of the pixel data, set by ReadHeader and used by ReadPcdImage; 0 means that no picture has
// been located.
int64_t dataPosition = 0;

// The conversion tables, 12 fraction bits.
struct YccTables {
  // The offset in g1 covers both green chrominance terms, so g2 has none. The offsets also round:
  // y = 100 with c1 = 156 and c2 = 137 gives sums of 558567, 558552 and 558935, and each shifted
  // right by 12 is 136, a grey.
  std::array<int32_t, 256> l, r2, g1, g2, b1;
  YccTables() {
    for (int i = 0; i < 256; ++i) {
      l[i] = 5565 * i;
      r2[i] = 7461 * i - 1020090;
      g1[i] = 1762 * i - 797250;
      g2[i] = 3798 * i;
      b1[i] = 9087 * i - 1415137;
    }
  }
};
const YccTables& Tables() {
  static const YccTables tables;
  return tables;
}

// The clamp is needed because luminance alone can pass the top: y = 255 gives 1419075 >> 12 = 346,
// stored as 255.
uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(std::clamp(v >> 12, 0, 255)); }

bool ReadFailed() {
  store::DosErrorText(kDosReadError);
  return false;
}

bool ReadAt(TiffFile& file, int64_t position, void* buffer, uint32_t count) {
  return file.Seek(position) && file.ReadExact(buffer, count);
}

bool ReadHeader(TiffFile& file) {
  auto& d = ImageDesc;
  char signature[7];
  if (!ReadAt(file, kImagePackSignature, signature, 7)) return ReadFailed();
  if (std::memcmp(signature, "PCD_IPI", 7) == 0) {
    d.Width = kBaseWidth;
    d.Height = kBaseHeight;
    dataPosition = kBaseImage;
  } else {
    if (!ReadAt(file, 0, signature, 7)) return ReadFailed();
    if (std::memcmp(signature, "PCD_OPA", 7) != 0) {
      LastErrorText = kWrongFormat.Str();
      return false;
    }
    uint8_t count;
    if (!ReadAt(file, kOverviewCount, &count, 1)) return ReadFailed();
    if (count == 0) {
      LastErrorText = kNoImages.Str();
      return false;
    }
    // A count above what the file holds shows the thumbnails that are there.
    const int64_t present = std::max<int64_t>(0, file.Size() - kThumbnails) / kThumbBytes;
    // The division drops a thumbnail that is cut off. Without one whole thumbnail the height would
    // be 0.
    if (present == 0) return ReadFailed();
    d.Description = "PhotoCD Overview";
    d.Width = kThumbWidth;
    // With a count of 10 but room for only 7 thumbnails the height is 7 * 128 = 896.
    d.Height = static_cast<int32_t>(std::min<int64_t>(count, present)) * kThumbHeight;
    dataPosition = kThumbnails;
  }
  d.Artist.clear();
  d.Software.clear();
  d.Compression = 1;
  d.Predictor = 1;
  d.Photometric = 2;
  d.SamplesPerPixel = 3;
  d.BitsPerSample = 8;
  d.Planes = 1;
  d.PlanarConfig = 1;
  d.BytesPerRow = 3 * d.Width;
  d.MaxSampleValue = 255;
  d.XResNum = d.YResNum = 300;
  d.XResDen = d.YResDen = 1;
  uint8_t orientation;
  if (!ReadAt(file, kOrientationByte, &orientation, 1)) return ReadFailed();
  d.Orientation = kOrientation[orientation & 3];
  return true;
}

}  // namespace

void PhotoYccToRgb(uint8_t y, uint8_t c1, uint8_t c2, uint8_t* rgb) {
  const YccTables& t = Tables();
  rgb[0] = Clamp(t.l[y] + t.r2[c2]);
  rgb[1] = Clamp(t.l[y] - t.g1[c1] - t.g2[c2]);
  rgb[2] = Clamp(t.l[y] + t.b1[c1]);
}

bool ReadPcdHeader(const PString& fileName) {
  store::ResetImageDesc();
  LastErrorText.clear();
  dataPosition = 0;
  TiffFile file;
  if (!OpenForReading(file, fileName)) return false;
  return ReadHeader(file);
}

bool ReadPcdImage(const PString& fileName, int channel) {
  const auto& d = ImageDesc;
  // Width, height and position come from the header pass; without them there is nothing to seek to
  // or to size the buffers by.
  if (channel < 0 || channel >= store::kChannelCount || dataPosition == 0 || d.Width <= 0 ||
      d.Height <= 0) {
    return ReadFailed();
  }
  LastErrorText.clear();
  TiffFile file;
  if (!OpenForReading(file, fileName)) return false;
  auto& ch = store::Channels[static_cast<size_t>(channel)];
  store::ImageStart = ch.ChannelPos();
  if (!file.Seek(dataPosition)) return ReadFailed();
  const int32_t w = d.Width, half = w / 2;
  // Two luminance rows and the two chrominance half rows, as stored.
  std::vector<uint8_t> pair(static_cast<size_t>(3 * w));
  std::vector<uint8_t> rgb(static_cast<size_t>(6 * w));
  for (int32_t r = 0; r < d.Height; r += 2) {
    // For a width of 768 this is 1536 luminance bytes and two half rows of 384, together 2304
    // bytes that become 4608 bytes of RGB.
    if (!file.ReadExact(pair.data(), static_cast<uint32_t>(2 * w + 2 * half))) return ReadFailed();
    const uint8_t* c1 = pair.data() + 2 * w;
    const uint8_t* c2 = c1 + half;
    // Each chrominance byte serves two pixels of both rows.
    for (int32_t row = 0; row < 2; ++row) {
      const uint8_t* y = pair.data() + row * w;
      uint8_t* out = rgb.data() + static_cast<size_t>(row) * 3 * w;
      for (int32_t x = 0; x < w; ++x) PhotoYccToRgb(y[x], c1[x / 2], c2[x / 2], out + 3 * x);
    }
    const uint32_t bytes = static_cast<uint32_t>(std::min(2, d.Height - r) * 3 * w);
    uint32_t written = 0;
    ch.ChannelWrite(rgb.data(), bytes, written);
    if (written < bytes) {
      LastErrorText = kStoreFull.Str();
      return false;
    }
    // The abort hook is asked on every eighth pair of rows. Stopping here sets no error text, and
    // ImageEnd is not updated, since that happens only after the last pair.
    if (r % 16 == 0 && store::AbortHook()) return false;
    store::ProgressHook(r, d.Height - 1);
  }
  store::ImageEnd = ch.ChannelPos();
  return true;
}

}  // namespace formats
