#include "formats/targa_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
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

constexpr auto kNotTarga = " ist keine Targa-Datei oder enthält unbekanntes Format."_cp437;
constexpr auto kDepthUnsupported = "Farbtiefe wird nicht unterstützt"_cp437;
constexpr auto kStoreFull = "Zuwenig EMS/XMS- oder Plattenspeicher."_cp437;
constexpr auto kSixteenBits = "Farbtiefe 15 Bit (=32768 Farben), wird konvertiert zu 24 Bit."_cp437;
constexpr int16_t kDosReadError = 100;
// The size test's tolerance between the file and an uncompressed image.
constexpr int64_t kSizeSlack = 1024;
// How many bytes of file rows one read takes.
constexpr uint32_t kRunBytes = 65536;
// Image types of the run-length coded variants start here.
constexpr uint8_t kFirstRunLengthType = 8;
constexpr uint8_t kGreyType = 3;

// What the header pass found for the data pass.
struct TargaLayout {
  int64_t dataStart = 0;
  int depth = 0;  // bits a pixel in the file
  bool topFirst = false;
};
TargaLayout layout;

uint16_t Word(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }

// A colour-map entry or a pixel of 15/16 bits: red in bits 14-10, green in
// 9-5, blue in 4-0.
store::Rgb FromFiveBits(uint16_t v) {
  return {static_cast<uint8_t>((v >> 10 & 31) << 3), static_cast<uint8_t>((v >> 5 & 31) << 3),
          static_cast<uint8_t>((v & 31) << 3)};
}

bool ReadFailed() {
  store::DosErrorText(kDosReadError);
  return false;
}

// Palette from the file's colour map (entries of 15, 16, 24 or 32 bits,
// blue first), or a grey ramp for a grey file without one.
bool ReadColourMap(TiffFile& file, const std::array<uint8_t, 18>& h, bool grey) {
  auto& palette = store::Palette;
  if (h[1] != 1 || grey) {
    for (int i = 0; i < 256; ++i) {
      const uint8_t v = static_cast<uint8_t>(i);
      palette[static_cast<size_t>(i)] = {v, v, v};
    }
    store::PaletteLast = 255;
    return true;
  }
  const int first = Word(&h[3]), length = Word(&h[5]), entryBits = h[7];
  const int entryBytes = (entryBits + 7) / 8;
  if (entryBytes < 2 || entryBytes > 4) return false;
  std::vector<uint8_t> map(static_cast<size_t>(length) * entryBytes);
  if (!file.ReadExact(map.data(), static_cast<uint32_t>(map.size()))) return false;
  palette.fill({0, 0, 0});
  for (int i = 0; i < length && first + i < 256; ++i) {
    const uint8_t* e = map.data() + static_cast<size_t>(i) * entryBytes;
    palette[static_cast<size_t>(first + i)] =
        entryBytes == 2 ? FromFiveBits(Word(e)) : store::Rgb{e[2], e[1], e[0]};
  }
  store::PaletteLast = 255;
  return true;
}

bool ReadHeader(const PString& fileName, TiffFile& file) {
  auto& d = ImageDesc;
  std::array<uint8_t, 18> h;
  if (!file.ReadExact(h.data(), 18)) return ReadFailed();
  const uint8_t imageType = h[2];
  const int depth = h[16];
  d.Width = Word(&h[12]);
  d.Height = Word(&h[14]);
  const PString notTarga = fileName + PString(kNotTarga);
  // Run-length coded files are not read.
  if (imageType >= kFirstRunLengthType || d.Width == 0 || d.Height == 0) {
    LastErrorText = notTarga;
    return false;
  }
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32) {
    LastErrorText = kDepthUnsupported.Str();
    return false;
  }
  // The image ID comes first, then the colour map; a true-colour file's
  // map is skipped.
  if (!file.Seek(18 + h[0])) return ReadFailed();
  if (depth == 8) {
    if (!ReadColourMap(file, h, imageType == kGreyType)) return ReadFailed();
  } else if (h[1] == 1) {
    const int64_t mapBytes = int64_t{Word(&h[5])} * ((h[7] + 7) / 8);
    if (!file.Seek(file.Position() + mapBytes)) return ReadFailed();
  }
  layout.dataStart = file.Position();
  layout.depth = depth;
  layout.topFirst = h[17] >= 32;
  const int64_t pixelBytes = int64_t{d.Width} * d.Height * depth / 8;
  const int64_t slack = file.Size() - layout.dataStart - pixelBytes;
  if (slack < -kSizeSlack || slack > kSizeSlack) {
    LastErrorText = notTarga;
    return false;
  }
  d.SamplesPerPixel = depth == 8 ? 1 : 3;
  d.Photometric = depth == 8 ? 3 : 2;
  d.BitsPerSample = 8;
  d.MaxSampleValue = 255;
  d.Compression = 1;
  d.Predictor = 1;
  d.Planes = 1;
  d.PlanarConfig = 1;
  d.XResNum = d.YResNum = 96;
  d.XResDen = d.YResDen = 1;
  d.BytesPerRow = d.Width * d.SamplesPerPixel;
  if (depth == 16) store::ShowLineHook(kSixteenBits);
  return true;
}

// One file row of 16, 24 or 32-bit pixels to one image row of RGB.
void ConvertRow(const uint8_t* in, uint8_t* out, int32_t width, int depth) {
  switch (depth) {
    case 16:
      for (int32_t x = 0; x < width; ++x, in += 2, out += 3) {
        const store::Rgb c = FromFiveBits(Word(in));
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
      }
      break;
    case 24:
      // One 32-bit load a pixel: its byte-reversed value shifted down by a
      // byte is red, green, blue; the fourth byte stored is overwritten by
      // the next pixel or falls into the row's spare byte.
      for (int32_t x = 0; x < width; ++x, in += 3, out += 3) {
        uint32_t v;
        std::memcpy(&v, in, 4);
        v = __builtin_bswap32(v) >> 8;
        std::memcpy(out, &v, 4);
      }
      break;
    default:
      for (int32_t x = 0; x < width; ++x, in += 4, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
  }
}

}  // namespace

bool ReadTargaHeader(const PString& fileName) {
  store::ResetImageDesc();
  LastErrorText.clear();
  layout = {};
  TiffFile file;
  if (!OpenForReading(file, fileName)) return false;
  return ReadHeader(fileName, file);
}

bool ReadTargaImage(const PString& fileName, int channel) {
  const auto& d = ImageDesc;
  if (channel < 0 || channel >= store::kChannelCount || layout.depth == 0 || d.Width <= 0 ||
      d.Height <= 0) {
    return ReadFailed();
  }
  LastErrorText.clear();
  TiffFile file;
  if (!OpenForReading(file, fileName)) return false;
  auto& ch = store::Channels[static_cast<size_t>(channel)];
  store::ImageStart = ch.ChannelPos();
  if (int64_t{store::ImageStart} + int64_t{d.Height} * d.BytesPerRow > INT32_MAX) {
    LastErrorText = kStoreFull.Str();
    return false;
  }
  // Rows are read a run at a time: the run's rows lie side by side in the
  // file, in reverse order for a file stored bottom row first.
  const uint32_t fileRowBytes = static_cast<uint32_t>(d.Width) * layout.depth / 8;
  const int32_t runRows =
      std::max<int32_t>(1, static_cast<int32_t>(kRunBytes / std::max<uint32_t>(fileRowBytes, 1)));
  // One spare byte behind the rows for the conversion's 4-byte loads and
  // stores.
  std::vector<uint8_t> run(static_cast<size_t>(runRows) * fileRowBytes + 1);
  std::vector<uint8_t> out(static_cast<size_t>(d.BytesPerRow) + 1);
  for (int32_t y = 0; y < d.Height; y += runRows) {
    const int32_t rows = std::min(runRows, d.Height - y);
    const int32_t firstFileRow = layout.topFirst ? y : d.Height - y - rows;
    // A file up to the size test's slack short ends inside the pixels.
    const uint32_t bytes = static_cast<uint32_t>(rows) * fileRowBytes;
    if (!file.Seek(layout.dataStart + int64_t{firstFileRow} * fileRowBytes) ||
        !file.ReadExact(run.data(), bytes)) {
      return ReadFailed();
    }
    for (int32_t i = 0; i < rows; ++i) {
      const uint8_t* in =
          run.data() + static_cast<size_t>(layout.topFirst ? i : rows - 1 - i) * fileRowBytes;
      const uint8_t* row = in;
      if (layout.depth != 8) {
        ConvertRow(in, out.data(), d.Width, layout.depth);
        row = out.data();
      }
      uint32_t written = 0;
      ch.ChannelWrite(row, static_cast<uint32_t>(d.BytesPerRow), written);
      if (written < static_cast<uint32_t>(d.BytesPerRow)) {
        LastErrorText = kStoreFull.Str();
        return false;
      }
      store::ProgressHook(y + i, d.Height - 1);
      if ((y + i) % 16 == 0 && store::AbortHook()) return false;
    }
  }
  store::ImageEnd = ch.ChannelPos();
  return true;
}

}  // namespace formats
