/*
 * Loads BMP files in two passes that share the image descriptor. ReadBmpHeader checks the headers,
 * fills the descriptor and the palette; ReadBmpImage must follow for the same file and compares
 * the headers with the descriptor before it reads pixels. Rows come either from blocks of plain
 * data or from the run-length decoder, and both paths end in one routine that puts them into the
 * exchange channel top row first, without padding. Failures return false, mostly with a text in
 * LastErrorText.
 */
#include "formats/bmp_reader.h"

#include <algorithm>
#include <cstring>

#include "formats/bmp_rle.h"
#include "formats/codec_support.h"
#include "formats/rgb_order.h"
#include "formats/tiff_file.h"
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

constexpr auto kNotBmp = "Datei ist keine BMP-Datei"_cp437;
constexpr auto kWrongVersion = "Falsche BMP-Version"_cp437;
constexpr auto kCompressionUnsupported = "Kompressionsart nicht unterstützt."_cp437;
constexpr auto kRleError = "Fehler in RLE-Kodierung"_cp437;
constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kRleInputBytes = 4096;
// Uncompressed rows are read in blocks of about this size.
constexpr uint32_t kRowBlockBytes = 65536;

// What the two headers say.
struct BmpLayout {
  uint32_t dataOffset = 0;
  uint32_t headerSize = 0;
  int32_t width = 0;
  int32_t height = 0;  // positive; topDown when the file gave it negative
  bool topDown = false;
  uint16_t bits = 0;
  uint32_t compression = 0;
  int32_t xPerMetre = 0, yPerMetre = 0;
  uint32_t coloursUsed = 0;
  // Rows in the file are padded to whole 32-bit units: 10 pixels of 24 bits are 240 bits, which
  // become 8 units or 32 bytes. The 64-bit product keeps wide rows from overflowing.
  int64_t Stride() const { return (int64_t{width} * bits + 31) / 32 * 4; }
};

// Assembles little-endian bytes one by one, so neither alignment nor the host's byte order
// matters. Widening before the shift keeps a top byte of 128 or more out of the sign bit of an
// int.
uint32_t Long(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Like Fail, it returns false so that callers can set the text and leave in one statement.
bool ReadFailed() {
  store::DosErrorText(kDosReadError);
  return false;
}
bool Fail(std::string_view text) {
  LastErrorText = PString(text);
  return false;
}

// Reads and checks both headers; false with LastErrorText. Besides the
// 40-byte information header, the longer ones of later Windows versions are
// read, whose first 40 bytes have the same fields; the colour table follows
// the header whatever its length.
bool ReadLayout(TiffFile& file, BmpLayout& l) {
  uint8_t f[kFileHeaderBytes], b[kInfoHeaderBytes];
  if (!file.ReadExact(f, kFileHeaderBytes)) return ReadFailed();
  // 19778 is the letters BM read as a little-endian word: 77 * 256 + 66.
  if (Word(f) != 19778) return Fail(kNotBmp);
  l.dataOffset = Long(f + 10);
  if (!file.ReadExact(b, kInfoHeaderBytes)) return ReadFailed();
  l.headerSize = Long(b);
  if (l.headerSize != 40 && l.headerSize != 52 && l.headerSize != 56 && l.headerSize != 108 &&
      l.headerSize != 124) {
    return Fail(kWrongVersion);
  }
  const int32_t width = static_cast<int32_t>(Long(b + 4));
  const int32_t height = static_cast<int32_t>(Long(b + 8));
  l.bits = Word(b + 14);
  l.compression = Long(b + 16);
  l.xPerMetre = static_cast<int32_t>(Long(b + 24));
  l.yPerMetre = static_cast<int32_t>(Long(b + 28));
  l.coloursUsed = Long(b + 32);
  if (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 24) return Fail(kDepthUnsupported);
  // Run-length coding is accepted for 8-bit images only.
  if (l.compression > 1 || (l.compression == 1 && l.bits != 8)) {
    return Fail(kCompressionUnsupported);
  }
  // Rows of any width that fits 32-bit row lengths are described; loading
  // refuses the wide ones with its own text.
  if (width <= 0 || width > (1 << 26) || height == 0 || height == INT32_MIN) return Fail(kNotBmp);
  // The limits above keep later arithmetic in range: 2^26 pixels of 24 bits are 201326592 bytes,
  // and INT32_MIN, which has no positive counterpart, never reaches the negation below.
  l.width = width;
  l.topDown = height < 0;
  l.height = l.topDown ? -height : height;
  return true;
}

int32_t DotsPerInch(int32_t perMetre) {
  // An inch is 0.0254 metres, so 2835 dots per metre give 72. Zero or negative values count as not
  // stated and give 96.
  return perMetre > 0 ? static_cast<int32_t>(int64_t{perMetre} * 254 / 10000) : 96;
}

// The table behind the header: as many entries as the file uses (all
// 2^bits when it does not say) and as fit in front of the pixel data;
// entries beyond it are black.
bool ReadColourTable(TiffFile& file, const BmpLayout& l) {
  const uint32_t entries = 1u << l.bits;
  // A count of 0 or one above 2^bits means the full table. The gap before the pixel data can lower
  // it further: with a 40-byte header and data at 118, (118 - 54) / 4 leaves 16 entries.
  uint32_t n = l.coloursUsed >= 1 && l.coloursUsed <= entries ? l.coloursUsed : entries;
  const uint32_t tableStart = kFileHeaderBytes + l.headerSize;
  if (l.dataOffset >= tableStart) n = std::min(n, (l.dataOffset - tableStart) / 4);
  uint8_t table[256 * 4];
  if (!file.Seek(tableStart) || !file.ReadExact(table, 4 * n)) return ReadFailed();
  for (uint32_t i = 0; i < 256; ++i) {
    // File entries are blue, green, red and an unused byte, so the order is reversed here. All 256
    // palette entries are written, which clears colours of an earlier image.
    store::Palette[i] =
        i < n ? store::Rgb{table[4 * i + 2], table[4 * i + 1], table[4 * i]} : store::Rgb{};
  }
  return true;
}

// Photometric of a table image: 1 for the rising grey ramp, 0 for the
// falling one, 3 for anything else.
uint16_t Classify(int max) {
  bool rising = true, falling = true;
  for (int i = 0; i <= max; ++i) {
    const store::Rgb& c = store::Palette[i];
    if (c.r != c.g || c.r != c.b) return 3;
    // Compares in 6-bit steps and lets a grey lie one step above the ideal ramp. With max 15,
    // entry 5 should be 5 * 63 / 15 = 21, and a grey of 85 gives 85 / 4 = 21. The depths accepted
    // make max at least 1, so the division is defined.
    const int up = c.r / 4 - i * 63 / max, down = c.r / 4 - (max - i) * 63 / max;
    rising = rising && (up == 0 || up == 1);
    falling = falling && (down == 0 || down == 1);
  }
  return rising ? 1 : falling ? 0 : 3;
}

class ImageReader {
 public:
  ImageReader(const PString& fileName, int channel)
      : fileName_(fileName), channel_(store::Channels[channel]) {}
  bool Run();

 private:
  bool ReadUncompressed(TiffFile& file);
  bool ReadRunLength(TiffFile& file);
  // Writes row n of the file (bottom first unless top-down) into the store.
  bool StoreRow(int32_t n, uint8_t* row);

  // Held by reference, so the caller's file name must outlive the reader.
  const PString& fileName_;
  store::ExchangeChannel& channel_;
  BmpLayout l_;
  HeapBuffer rgbRow_;  // a 24-bit row in the store's order
};

bool ImageReader::Run() {
  auto& d = ImageDesc;
  TiffFile file;
  uint16_t dosError = 0;
  if (!file.Open(fileName_, dosError)) {
    store::DosErrorText(static_cast<int16_t>(dosError));
    return false;
  }
  if (!ReadLayout(file, l_)) return false;
  // The header pass described this file; one changed since is not read.
  const bool rgb = l_.bits == 24;
  if (l_.width != d.Width || l_.height != d.Height || d.BitsPerSample != (rgb ? 8 : l_.bits) ||
      d.SamplesPerPixel != (rgb ? 3 : 1) ||
      d.BytesPerRow != (int64_t{l_.width} * l_.bits + 7) / 8) {
    return Fail(kNotBmp);
  }
  if (d.Width > kMaxLoadWidth) return Fail(kWidthLimit);
  store::ImageStart = channel_.ChannelPos();
  // Store positions are 32-bit, so the whole image must end below that limit. The check is done in
  // 64 bits, and the plain products further down rely on it.
  if (int64_t{d.Height} * d.BytesPerRow > INT32_MAX - int64_t{store::ImageStart}) {
    return Fail(kStoreFull);
  }
  if (!file.Seek(l_.dataOffset)) return ReadFailed();
  if (rgb && !rgbRow_.Take(static_cast<uint32_t>(d.BytesPerRow))) return false;
  if (!(l_.compression == 1 ? ReadRunLength(file) : ReadUncompressed(file))) return false;
  // Rows of a bottom-up file are written last to first, which leaves the channel behind the top
  // row. The final seek puts it at the end of the image.
  store::ImageEnd = store::ImageStart + d.Height * d.BytesPerRow;
  channel_.ChannelSeek(store::ImageEnd);
  return true;
}

bool ImageReader::StoreRow(int32_t n, uint8_t* row) {
  const auto& d = ImageDesc;
  // In a bottom-up file of 100 rows, file row 0 goes to store row 99.
  const int32_t k = l_.topDown ? n : d.Height - 1 - n;
  store::ProgressHook(n, d.Height - 1);
  if (l_.bits == 24) {
    // The swapped row goes into a separate buffer that Run allocates for 24-bit images only.
    SwapRedBlue(row, rgbRow_.Data(), static_cast<uint32_t>(d.Width));
    row = rgbRow_.Data();
  }
  uint32_t written = 0;
  channel_.ChannelSeek(store::ImageStart + k * d.BytesPerRow);
  channel_.ChannelWrite(row, static_cast<uint32_t>(d.BytesPerRow), written);
  if (written != static_cast<uint32_t>(d.BytesPerRow)) return Fail(kStoreFull);
  // The abort key is polled on every 16th store row. An abort returns false like an error, but no
  // error text is set here.
  return !(k % 16 == 0 && store::AbortHook());
}

bool ImageReader::ReadUncompressed(TiffFile& file) {
  const auto& d = ImageDesc;
  const uint32_t stride = static_cast<uint32_t>(l_.Stride());
  // Whole rows per block, and at least one when a row is longer than the block: a stride of 1920
  // gives 34 rows.
  const uint32_t blockRows = std::max<uint32_t>(1, kRowBlockBytes / stride);
  HeapBuffer block;
  if (!block.Take(blockRows * stride)) return false;
  for (int32_t n = 0; n < d.Height;) {
    const uint32_t rows = std::min<uint32_t>(blockRows, static_cast<uint32_t>(d.Height - n));
    if (!file.ReadExact(block.Data(), rows * stride)) return ReadFailed();
    for (uint32_t i = 0; i < rows; ++i, ++n) {
      // Steps by the padded stride, while StoreRow writes just BytesPerRow bytes, so the padding
      // is dropped.
      if (!StoreRow(n, block.Data() + i * stride)) return false;
    }
  }
  return true;
}

bool ImageReader::ReadRunLength(TiffFile& file) {
  const auto& d = ImageDesc;
  HeapBuffer input, row;
  FileSource source(file);
  if (!input.Take(kRleInputBytes)) return false;
  Rle8Decoder decoder(source, input.Data(), kRleInputBytes, d.Width, d.Height);
  // The decoder determines the size of the row buffer it fills, so it has to exist before the
  // buffer is taken.
  if (!row.Take(static_cast<uint32_t>(decoder.RowBytes()))) return false;
  for (int32_t n = 0; n < d.Height; ++n) {
    switch (decoder.NextRow(row.Data())) {
      case Rle8Decoder::Result::kOk:
        break;
      case Rle8Decoder::Result::kEndOfData:
        return ReadFailed();
      case Rle8Decoder::Result::kOverrun:
        return Fail(kRleError);
    }
    if (!StoreRow(n, row.Data())) return false;
  }
  return true;
}

}  // namespace

bool ReadBmpHeader(const PString& fileName) {
  auto& d = ImageDesc;
  store::ResetImageDesc();
  LastErrorText.clear();
  TiffFile file;
  uint16_t dosError = 0;
  if (!file.Open(fileName, dosError)) {
    store::DosErrorText(static_cast<int16_t>(dosError));
    return false;
  }
  BmpLayout l;
  if (!ReadLayout(file, l)) return false;
  d.Width = l.width;
  d.Height = l.height;
  d.XResNum = DotsPerInch(l.xPerMetre);
  d.YResNum = DotsPerInch(l.yPerMetre);
  d.XResDen = d.YResDen = 1;
  // The descriptor uses TIFF numbers: 1 is uncompressed and 32773 is PackBits, which here marks
  // run-length data. Photometric below follows TIFF as well, with 2 for RGB.
  d.Compression = l.compression == 1 ? 32773 : 1;
  d.Predictor = 1;
  d.Planes = 1;
  d.PlanarConfig = 1;
  if (l.bits == 24) {
    d.Photometric = 2;
    d.SamplesPerPixel = 3;
    d.BitsPerSample = 8;
    d.MaxSampleValue = 255;
  } else {
    d.SamplesPerPixel = 1;
    d.BitsPerSample = l.bits;
    d.MaxSampleValue = static_cast<uint16_t>((1u << l.bits) - 1);
    if (!ReadColourTable(file, l)) return false;
    // Classify looks at the palette, so the colour table must have been read first.
    d.Photometric = Classify(d.MaxSampleValue);
    store::PaletteLast = d.MaxSampleValue;
  }
  // The row length without the file's padding: 10 pixels of 1 bit take 2 bytes here but 4 in the
  // file.
  d.BytesPerRow = static_cast<int32_t>((int64_t{l.width} * l.bits + 7) / 8);
  return true;
}

bool ReadBmpImage(const PString& fileName, int channel) {
  // A bad channel number is refused before it can index the channel table, and LastErrorText is
  // left untouched.
  if (channel < 0 || channel >= store::kChannelCount) return false;
  LastErrorText.clear();
  ImageReader reader(fileName, channel);
  return reader.Run();
}

}  // namespace formats
