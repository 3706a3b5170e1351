#include "formats/pcx_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "formats/codec_support.h"
#include "formats/pcx_codec.h"
#include "formats/tiff_file.h"
#include "formats/tiff_reader.h"
#include "machine/cp437.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/services.h"

namespace formats {
namespace {

using codec_text::kDepthUnsupported;
using codec_text::kStoreFull;
using codec_text::kWidthLimit;
using store::ImageDesc;
using store::LastErrorText;
using store::PString;

constexpr uint32_t kHeaderBytes = 128;
constexpr uint32_t kTailPaletteBytes = 768;
constexpr uint32_t kBufferBytes = 16384;
constexpr uint32_t kInputBytes = 8192;

// The fields of the 128-byte file header.
struct PcxHeader {
  uint8_t manufacturer = 0, version = 0, encoding = 0, bitsPerPlane = 0, planes = 0;
  int32_t width = 0, height = 0;
  uint16_t hdpi = 0, vdpi = 0, bytesPerLine = 0;
  uint8_t palette[48] = {};
};

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int16_t SignedWord(const uint8_t* p) { return static_cast<int16_t>(Word(p)); }

bool ReadHeaderBytes(TiffFile& file, PcxHeader& h) {
  uint8_t b[kHeaderBytes];
  if (!file.ReadExact(b, kHeaderBytes)) return false;
  h.manufacturer = b[0];
  h.version = b[1];
  h.encoding = b[2];
  h.bitsPerPlane = b[3];
  h.width = int32_t{SignedWord(b + 8)} + 1 - SignedWord(b + 4);
  h.height = int32_t{SignedWord(b + 10)} + 1 - SignedWord(b + 6);
  h.hdpi = Word(b + 12);
  h.vdpi = Word(b + 14);
  std::memcpy(h.palette, b + 16, 48);
  h.planes = b[65];
  h.bytesPerLine = Word(b + 66);
  return true;
}

// The plane layouts whose rows fit the image they describe: one plane of
// 1, 2, 4 or 8 bits; two, three or four 1-bit planes; two 2-bit planes;
// three 8-bit planes.
bool LayoutSupported(const PcxHeader& h) {
  const int bits = h.bitsPerPlane, planes = h.planes;
  if (planes == 1) return bits == 1 || bits == 2 || bits == 4 || bits == 8;
  if (bits == 1) return planes >= 2 && planes <= 4;
  if (bits == 2) return planes == 2;
  return bits == 8 && planes == 3;
}

// Bits of a pixel in the store: the planes' bits together, except that
// three 8-bit planes are RGB samples of 8 bits and three 1-bit planes (eight
// colours) make 4-bit pixels.
uint16_t SampleBits(const PcxHeader& h) {
  if (h.planes == 3) return h.bitsPerPlane == 8 ? 8 : 4;
  return static_cast<uint16_t>(h.planes * h.bitsPerPlane);
}

// Bytes of one plane line that hold pixels.
uint32_t NeededLineBytes(const PcxHeader& h) {
  return (static_cast<uint32_t>(h.width) * h.bitsPerPlane + 7) / 8;
}

PString VersionText(uint8_t version) {
  switch (version) {
    case 0:
      return "2.5";
    case 2:
      return "2.8/3.0";
    case 3:
      return "2.8/3.0 ohne Farbpalette";
    case 5:
      return "3.0 mit Farbpalette";
    default:
      return "";
  }
}

void NotPcx(const PString& fileName) { LastErrorText = fileName + " ist keine PCX-Datei!"; }

bool ReadTailPalette(TiffFile& file) {
  uint8_t tail[kTailPaletteBytes];
  if (file.Size() < int64_t{kHeaderBytes} + 1 + kTailPaletteBytes ||
      !file.Seek(file.Size() - kTailPaletteBytes) || !file.ReadExact(tail, kTailPaletteBytes)) {
    return false;
  }
  for (int i = 0; i < 256; ++i) store::Palette[i] = {tail[3 * i], tail[3 * i + 1], tail[3 * i + 2]};
  return true;
}

void SetPalette(const PcxHeader& h, TiffFile& file, bool& ok) {
  auto& d = ImageDesc;
  auto& pal = store::Palette;
  for (int i = 0; i < 16; ++i)
    pal[i] = {h.palette[3 * i], h.palette[3 * i + 1], h.palette[3 * i + 2]};
  if (d.BitsPerSample == 1) {
    pal[0] = {0, 0, 0};
    pal[1] = {255, 255, 255};
  } else if (d.BitsPerSample == 2 && h.planes == 1) {
    // A one-plane 2-bit file is a CGA picture: its colours are fixed. Two
    // 1-bit planes keep the header's colours, as 16-colour files do.
    pal[0] = {0, 0, 0};
    pal[1] = {0, 255, 255};
    pal[2] = {255, 0, 255};
    pal[3] = {255, 255, 255};
  } else if (d.BitsPerSample == 8 && d.SamplesPerPixel == 1) {
    if (h.version == 3) {
      for (int i = 0; i < 256; ++i) {
        const uint8_t v = static_cast<uint8_t>(i);
        pal[i] = {v, v, v};
      }
    } else if (!ReadTailPalette(file)) {
      ok = false;
    }
  }
}

// Grey when every entry is grey and lies on the rising ramp (in the 6 bits
// of the DAC), else a palette image.
void Classify() {
  auto& d = ImageDesc;
  if (d.Photometric == 2) return;
  const int max = d.MaxSampleValue;
  for (int i = 0; i <= max; ++i) {
    const store::Rgb& c = store::Palette[i];
    const int step = c.r / 4 - i * 63 / max;
    if (c.r != c.g || c.r != c.b || (step != 0 && step != 1)) {
      d.Photometric = 3;
      break;
    }
  }
  store::PaletteLast = d.MaxSampleValue;
}

bool Describe(const PString& fileName, TiffFile& file, const PcxHeader& h) {
  auto& d = ImageDesc;
  if (h.width <= 0 || h.height <= 0) {
    NotPcx(fileName);
    return false;
  }
  if (!LayoutSupported(h)) {
    LastErrorText = kDepthUnsupported.Str();
    return false;
  }
  d.Planes = 1;
  d.PlanarConfig = 1;
  d.Compression = 32773;
  d.Predictor = 1;
  d.BitsPerSample = SampleBits(h);
  if (h.planes == 3 && h.bitsPerPlane == 8) {
    d.SamplesPerPixel = 3;
    d.Photometric = 2;
  } else {
    d.SamplesPerPixel = 1;
    d.Photometric = 1;
  }
  d.MaxSampleValue = static_cast<uint16_t>((1u << d.BitsPerSample) - 1);
  d.Width = h.width;
  d.Height = h.height;
  const int32_t dpi = h.hdpi == h.vdpi && h.hdpi != 0 ? h.hdpi : 96;
  d.XResNum = d.YResNum = dpi;
  d.XResDen = d.YResDen = 1;
  bool ok = true;
  SetPalette(h, file, ok);
  if (!ok) {
    store::DosErrorText(kDosReadError);
    return false;
  }
  Classify();
  d.BytesPerRow =
      static_cast<int32_t>((int64_t{d.Width} * d.BitsPerSample * d.SamplesPerPixel + 7) / 8);
  return true;
}

// Tables that spread one plane byte over the row bytes it covers, each
// pixel's bit (or two bits) in the lowest place of its field.
template <size_t kRowBytes>
using SpreadTable = std::array<std::array<uint8_t, kRowBytes>, 256>;

// Four 1-bit planes: eight pixels over four bytes of two nibbles.
constexpr SpreadTable<4> kSpread1To4 = [] {
  SpreadTable<4> t{};
  for (int b = 0; b < 256; ++b)
    for (int k = 0; k < 4; ++k)
      t[b][k] = static_cast<uint8_t>(((b >> (7 - 2 * k)) & 1) << 4 | ((b >> (6 - 2 * k)) & 1));
  return t;
}();
// Two 1-bit planes: eight pixels over two bytes of four 2-bit fields.
constexpr SpreadTable<2> kSpread1To2 = [] {
  SpreadTable<2> t{};
  for (int b = 0; b < 256; ++b)
    for (int k = 0; k < 2; ++k) {
      int v = 0;
      for (int j = 0; j < 4; ++j) v |= ((b >> (7 - 4 * k - j)) & 1) << (6 - 2 * j);
      t[b][k] = static_cast<uint8_t>(v);
    }
  return t;
}();
// Two 2-bit planes: four pixels over two bytes of two nibbles.
constexpr SpreadTable<2> kSpread2To4 = [] {
  SpreadTable<2> t{};
  for (int b = 0; b < 256; ++b) {
    t[b][0] = static_cast<uint8_t>(((b >> 6) & 3) << 4 | ((b >> 4) & 3));
    t[b][1] = static_cast<uint8_t>(((b >> 2) & 3) << 4 | (b & 3));
  }
  return t;
}();

template <size_t kRowBytes>
void SpreadPlane(const uint8_t* line, uint32_t bytes, uint8_t* row,
                 const SpreadTable<kRowBytes>& table, int shift) {
  for (uint32_t j = 0; j < bytes; ++j) {
    const auto& spread = table[line[j]];
    for (size_t k = 0; k < kRowBytes; ++k)
      row[kRowBytes * j + k] = static_cast<uint8_t>(row[kRowBytes * j + k] | spread[k] << shift);
  }
}

class ImageReader {
 public:
  ImageReader(const PString& fileName, int channel) : fileName_(fileName), channel_(channel) {}
  bool Run();

 private:
  bool Fail(std::string_view text) {
    LastErrorText = PString(text);
    return false;
  }
  bool CombineRow(PcxRunDecoder& decoder, uint8_t* line, uint8_t* row, uint32_t rowCapacity);

  const PString& fileName_;
  int channel_;
  PcxHeader h_;
  uint32_t needed_ = 0;
  bool rgb_ = false;
};

bool ImageReader::Run() {
  const auto& d = ImageDesc;
  TiffFile file;
  uint16_t dosError = 0;
  if (!file.Open(fileName_, dosError)) {
    store::DosErrorText(static_cast<int16_t>(dosError));
    return false;
  }
  if (!ReadHeaderBytes(file, h_) || h_.manufacturer != 10) {
    NotPcx(fileName_);
    return false;
  }
  if (!LayoutSupported(h_)) return Fail(kDepthUnsupported);
  needed_ = NeededLineBytes(h_);
  // The header pass described this file: a file changed since then, or a
  // header whose lines are shorter than its pixels, is not read.
  const bool rgb = h_.planes == 3 && h_.bitsPerPlane == 8;
  if (h_.width != d.Width || h_.height != d.Height || d.BytesPerRow <= 0 ||
      d.BitsPerSample != SampleBits(h_) || d.SamplesPerPixel != (rgb ? 3 : 1) ||
      h_.bytesPerLine < needed_) {
    NotPcx(fileName_);
    return false;
  }
  rgb_ = rgb;
  if (d.Width > kMaxLoadWidth) return Fail(kWidthLimit);
  auto& ch = store::Channels[channel_];
  store::ImageStart = ch.ChannelPos();
  if (int64_t{d.Height} * d.BytesPerRow > INT32_MAX - int64_t{store::ImageStart}) {
    return Fail(kStoreFull);
  }

  const uint32_t lineBytes =
      std::max<uint32_t>(kBufferBytes, uint32_t{h_.bytesPerLine} * h_.planes);
  // The spread of the last plane byte may reach a few bytes past the row.
  const uint32_t rowBytes =
      std::max<uint32_t>(kBufferBytes, static_cast<uint32_t>(d.BytesPerRow) + 8);
  HeapBuffer line, row, input;
  if (!line.Take(lineBytes) || !row.Take(rowBytes) || !input.Take(kInputBytes)) return false;
  FileSource source(file);
  PcxRunDecoder decoder(source, input.Data(), kInputBytes);
  for (int32_t r = 0; r < d.Height; ++r) {
    if (!CombineRow(decoder, line.Data(), row.Data(), rowBytes)) {
      store::DosErrorText(kDosReadError);
      return false;
    }
    if (!StoreTiffRow(channel_, row.Data(), static_cast<uint32_t>(d.BytesPerRow), r, 0))
      return false;
  }
  store::ImageEnd = ch.ChannelPos();
  return true;
}

// Decodes the plane lines of one row and combines them into the row.
bool ImageReader::CombineRow(PcxRunDecoder& decoder, uint8_t* line, uint8_t* row,
                             uint32_t rowCapacity) {
  const uint32_t bpl = h_.bytesPerLine;
  const auto& d = ImageDesc;
  if (h_.planes == 1) {
    if (bpl <= rowCapacity) return decoder.Decode(row, bpl);
    if (!decoder.Decode(line, bpl)) return false;
    std::memcpy(row, line, static_cast<size_t>(d.BytesPerRow));
    return true;
  }
  if (rgb_) {
    for (int p = 0; p < 3; ++p) {
      if (!decoder.Decode(line + p * bpl, bpl)) return false;
    }
    const uint8_t* red = line;
    const uint8_t* green = line + bpl;
    const uint8_t* blue = line + 2 * bpl;
    for (int32_t x = 0; x < d.Width; ++x) {
      row[3 * x] = red[x];
      row[3 * x + 1] = green[x];
      row[3 * x + 2] = blue[x];
    }
    return true;
  }
  std::memset(row, 0, static_cast<size_t>(d.BytesPerRow) + 8);
  for (int p = 0; p < h_.planes; ++p) {
    if (!decoder.Decode(line, bpl)) return false;
    if (h_.bitsPerPlane == 2) {
      SpreadPlane(line, needed_, row, kSpread2To4, 2 * p);
    } else if (h_.planes >= 3) {
      SpreadPlane(line, needed_, row, kSpread1To4, p);
    } else {
      SpreadPlane(line, needed_, row, kSpread1To2, p);
    }
  }
  return true;
}

}  // namespace

bool ReadPcxHeader(const PString& fileName) {
  store::ResetImageDesc();
  LastErrorText.clear();
  TiffFile file;
  uint16_t dosError = 0;
  if (!file.Open(fileName, dosError)) {
    store::DosErrorText(static_cast<int16_t>(dosError));
    return false;
  }
  PcxHeader h;
  if (!ReadHeaderBytes(file, h) || h.manufacturer != 10) {
    NotPcx(fileName);
    return false;
  }
  const PString version = VersionText(h.version);
  if (version.empty()) {
    store::ShowLineHook("Version unbekannt");
    return false;
  }
  store::ShowLineHook("Version: " + version);
  if (h.encoding != 1) {
    LastErrorText = "Unbekannte Kodierung!";
    return false;
  }
  return Describe(fileName, file, h);
}

bool ReadPcxImage(const PString& fileName, int channel) {
  if (channel < 0 || channel >= store::kChannelCount) return false;
  LastErrorText.clear();
  ImageReader reader(fileName, channel);
  return reader.Run();
}

}  // namespace formats
