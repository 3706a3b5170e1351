#include "formats/gif_reader.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/lzw.h"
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

constexpr auto kReadError = "Lesefehler"_cp437;
constexpr auto kNoGif = "Keine GIF-Datei"_cp437;
constexpr auto kUnknownVersion = "Unbekannte GIF-Version"_cp437;
constexpr auto kPaletteError = "Fehler beim Lesen der Palette"_cp437;
constexpr auto kUnknownExtension = "Unbekannter Erweiterungsblock in GIF Datei"_cp437;
constexpr auto kUnknownBlock = "Unbekannter Block in GIF Datei"_cp437;
constexpr auto kCodingError = "Fehler in GIF-Kodierung"_cp437;
constexpr auto kStoreFull = "Zuwenig EMS/XMS- oder Plattenspeicher."_cp437;

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kColourTableFlag = 0x80;
constexpr uint8_t kInterlaceFlag = 0x40;

// Interlace passes: start row and step.
constexpr std::array<int32_t, 4> kPassStart = {0, 4, 2, 1};
constexpr std::array<int32_t, 4> kPassStep = {8, 8, 4, 2};

// What the header pass found for the data pass.
struct GifLayout {
  int64_t dataPosition = 0;  // the first data sub-block
  uint8_t minimumCodeSize = 0;
  uint8_t depth = 0;
  bool interlaced = false;
};
GifLayout layout;

bool Fail(std::string_view text) {
  LastErrorText = PString(text);
  return false;
}

// Reads 2^(sizeCode+1) RGB entries into Palette; returns the entry count,
// 0 when the file ends inside the table.
int ReadColourTable(TiffFile& file, uint8_t sizeCode) {
  const int entries = 2 << (sizeCode & 7);
  std::array<uint8_t, 3 * 256> rgb;
  if (!file.ReadExact(rgb.data(), static_cast<uint32_t>(3 * entries))) return 0;
  for (int i = 0; i < entries; ++i) {
    store::Palette[static_cast<size_t>(i)] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  }
  return entries;
}

bool ReadByte(TiffFile& file, uint8_t& b) { return file.ReadExact(&b, 1); }

// Skips data sub-blocks up to and including the zero-length block.
bool SkipSubBlocks(TiffFile& file) {
  for (;;) {
    uint8_t length;
    if (!ReadByte(file, length)) return false;
    if (length == 0) return true;
    if (!file.Seek(file.Position() + length)) return false;
  }
}

bool ReadHeader(TiffFile& file) {
  auto& d = ImageDesc;
  std::array<uint8_t, 13> head;
  if (!file.ReadExact(head.data(), 13)) return Fail(kReadError);
  if (std::memcmp(head.data(), "GIF", 3) != 0) return Fail(kNoGif);
  const std::string_view version(reinterpret_cast<const char*>(head.data()) + 3, 3);
  if (version != "87a" && version != "89a") return Fail(kUnknownVersion);
  store::ShowLineHook("Version: " + std::string(version));

  int entries = 0;
  if (head[10] & kColourTableFlag) {
    entries = ReadColourTable(file, head[10]);
    if (entries == 0) return Fail(kPaletteError);
  }
  for (;;) {
    uint8_t introducer;
    if (!ReadByte(file, introducer)) return Fail(kReadError);
    if (introducer == kImageSeparator) break;
    if (introducer != kExtensionIntroducer) return Fail(kUnknownBlock);
    uint8_t label;
    if (!ReadByte(file, label)) return Fail(kReadError);
    // Plain text, graphic control, comment and application extensions.
    if (label != 0x01 && label != 0xF9 && label != 0xFE && label != 0xFF) {
      return Fail(kUnknownExtension);
    }
    if (!SkipSubBlocks(file)) return Fail(kReadError);
  }
  std::array<uint8_t, 9> image;
  if (!file.ReadExact(image.data(), 9)) return Fail(kReadError);
  if (image[8] & kColourTableFlag) {
    entries = ReadColourTable(file, image[8]);
    if (entries == 0) return Fail(kPaletteError);
  }
  uint8_t m;
  if (!ReadByte(file, m)) return Fail(kReadError);
  // Code sizes above 8 would make pixels that no byte holds.
  if (m < 1 || m > 8) return Fail(kCodingError);
  layout.minimumCodeSize = m;
  layout.dataPosition = file.Position();
  layout.interlaced = (image[8] & kInterlaceFlag) != 0;
  layout.depth = (m == 2 && entries == 2) ? 1 : m;

  // The frame's own size: the logical screen's is ignored, so that a frame
  // placed partly outside it is still read whole.
  d.Width = image[4] | image[5] << 8;
  d.Height = image[6] | image[7] << 8;
  if (d.Width == 0 || d.Height == 0) return Fail(kCodingError);
  d.XResNum = d.YResNum = 96;
  d.XResDen = d.YResDen = 1;
  d.Compression = 5;
  d.Planes = 1;
  d.PlanarConfig = 1;
  d.SamplesPerPixel = 1;
  d.Photometric = 3;
  store::PaletteLast = static_cast<uint16_t>(entries > 0 ? entries - 1 : (1 << m) - 1);
  if (layout.depth == 1) {
    auto& p = store::Palette;
    if (p[0].r == p[1].r) {
      p[0] = {0, 0, 0};
      p[1] = {255, 255, 255};
    }
    d.BitsPerSample = 1;
    const int sum0 = p[0].r + p[0].g + p[0].b, sum1 = p[1].r + p[1].g + p[1].b;
    d.Photometric = sum1 >= sum0 ? 1 : 0;
    store::PaletteLast = 1;
  } else {
    d.BitsPerSample = layout.depth <= 4 ? 4 : 8;
  }
  d.BytesPerRow = (d.Width * d.BitsPerSample + 7) / 8;
  d.MaxSampleValue = static_cast<uint16_t>((1u << d.BitsPerSample) - 1);
  return true;
}

// The open data file as the decoder's source.
class FileSource : public ByteSource {
 public:
  explicit FileSource(TiffFile& file) : file_(file) {}
  uint32_t Read(uint8_t* buffer, uint32_t count) override { return file_.Read(buffer, count); }

 private:
  TiffFile& file_;
};

// Takes the decoder's rows of one byte per pixel, packs them by depth and
// writes them through the channel in the order the interlace passes give.
class GifRowOutput {
 public:
  enum class Stop { kNone, kStoreFull, kAborted, kComplete };

  explicit GifRowOutput(int channel)
      : channel_(store::Channels[static_cast<size_t>(channel)]),
        packed_(static_cast<size_t>(ImageDesc.BytesPerRow), 0) {}

  // EmitGifRow: false stops the decoder (store full, abort, or every row of
  // the image is there and the rest of the data is not needed).
  bool EmitGifRow(const uint8_t* pixels) {
    const auto& d = ImageDesc;
    store::ProgressHook(emitted_, d.Height - 1);
    channel_.ChannelSeek(store::ImageStart + row_ * d.BytesPerRow);
    Pack(pixels);
    uint32_t written = 0;
    channel_.ChannelWrite(packed_.data(), static_cast<uint32_t>(packed_.size()), written);
    if (written < packed_.size()) return Halt(Stop::kStoreFull);
    if (row_ % 16 == 0 && store::AbortHook()) return Halt(Stop::kAborted);
    ++emitted_;
    NextRow();
    if (emitted_ == d.Height) return Halt(Stop::kComplete);
    return true;
  }

  Stop stop() const { return stop_; }
  int32_t emitted() const { return emitted_; }

 private:
  bool Halt(Stop s) {
    stop_ = s;
    return false;
  }

  void Pack(const uint8_t* pixels) {
    const auto& d = ImageDesc;
    const int32_t w = d.Width;
    uint8_t* out = packed_.data();
    if (d.BitsPerSample == 1) {
      std::memset(out, 0, packed_.size());
      for (int32_t x = 0; x < w; ++x) {
        out[x >> 3] |= static_cast<uint8_t>((pixels[x] & 1) << (7 - (x & 7)));
      }
    } else if (d.BitsPerSample == 4) {
      int32_t x = 0;
      for (; x + 1 < w; x += 2) {
        *out++ = static_cast<uint8_t>((pixels[x] & 15) << 4 | (pixels[x + 1] & 15));
      }
      if (x < w) *out = static_cast<uint8_t>((pixels[x] & 15) << 4);
    } else {
      std::memcpy(out, pixels, static_cast<size_t>(w));
    }
  }

  void NextRow() {
    const int32_t h = ImageDesc.Height;
    if (!layout.interlaced) {
      ++row_;
      return;
    }
    row_ += kPassStep[pass_];
    // A pass whose start row lies beyond a small image is skipped.
    while (row_ >= h && pass_ < 3) {
      ++pass_;
      row_ = kPassStart[pass_];
    }
  }

  store::ExchangeChannel& channel_;
  std::vector<uint8_t> packed_;
  int32_t row_ = 0;
  int pass_ = 0;
  int32_t emitted_ = 0;
  Stop stop_ = Stop::kNone;
};

}  // namespace

bool ReadGifHeader(const PString& fileName) {
  store::Palette[0] = {0, 0, 0};
  store::Palette[1] = {255, 255, 255};
  store::ResetImageDesc();
  LastErrorText.clear();
  layout = {};
  TiffFile file;
  if (!OpenForReading(file, fileName)) return false;
  return ReadHeader(file);
}

bool ReadGifImage(const PString& fileName, int channel) {
  const auto& d = ImageDesc;
  if (channel < 0 || channel >= store::kChannelCount || layout.minimumCodeSize == 0 ||
      d.Width <= 0 || d.Height <= 0 || d.Width > 65535) {
    return Fail(kCodingError);
  }
  LastErrorText.clear();
  TiffFile file;
  if (!OpenForReading(file, fileName)) return false;
  auto& ch = store::Channels[static_cast<size_t>(channel)];
  store::ImageStart = ch.ChannelPos();
  // Store positions are 32-bit: an image that cannot have one for its end
  // cannot be held.
  if (int64_t{store::ImageStart} + int64_t{d.Height} * d.BytesPerRow > INT32_MAX) {
    return Fail(kStoreFull);
  }
  if (!file.Seek(layout.dataPosition)) return Fail(kReadError);
  FileSource source(file);
  GifRowOutput output(channel);
  const GifLzwError e =
      GifLzwDecode(layout.minimumCodeSize, static_cast<uint16_t>(d.Width), source,
                   [&output](const uint8_t* row) { return output.EmitGifRow(row); });
  file.Close();
  switch (output.stop()) {
    case GifRowOutput::Stop::kStoreFull:
      return Fail(kStoreFull);
    case GifRowOutput::Stop::kAborted:
      return false;  // the abort hook gave its own text
    default:
      break;
  }
  if (output.emitted() < d.Height) {
    // A file that ends inside the data, or a code stream that is broken or
    // ends before the last row: nothing of the image is kept.
    return e == GifLzwError::kRead ? Fail(kReadError) : Fail(kCodingError);
  }
  ch.ChannelSeek(store::ImageStart + d.Height * d.BytesPerRow);
  store::ImageEnd = ch.ChannelPos();
  return true;
}

}  // namespace formats
