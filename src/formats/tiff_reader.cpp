// The data pass of the TIFF reader: the strips of the image chosen by the
// header pass, decoded (none, Packbits, LZW, CCITT) and converted (extra
// samples dropped, CMYK to RGB, bit order, planes merged) into rows written
// through the exchange channel.
#include "formats/tiff_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "formats/ccitt_tiff.h"
#include "formats/lzw.h"
#include "formats/packbits.h"
#include "formats/tiff_file.h"
#include "formats/tiff_pixels.h"
#include "formats/tiff_reader_shared.h"
#include "formats/tiff_tags.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/line_store.h"
#include "store/services.h"

namespace formats {
namespace {

using namespace tiff_texts;
using store::ImageDesc;
using store::LastErrorText;
using store::PString;

constexpr auto kWidthLimit = "Bildbreite ist z.Zt. auf 16384 Pixel beschränkt."_cp437;
constexpr auto kLzwQuestion = "Fehler in LZW-Kodierung. Weiter";
constexpr int16_t kDosReadError = 100;
constexpr int32_t kMaxWidth = 16384;

bool IsCcitt(uint16_t compression) {
  return compression == kCompressionCcittRle || compression == kCompressionCcittFax3 ||
         compression == kCompressionCcittFax4;
}

// Points a channel's ChannelRead at another operation for the time it lives.
class ChannelReadRedirect {
 public:
  ChannelReadRedirect(int channel, store::ChannelTransferProc read) : channel_(channel) {
    saved_ = store::Channels[channel].ChannelRead;
    store::Channels[channel].ChannelRead = read;
  }
  ~ChannelReadRedirect() { store::Channels[channel_].ChannelRead = saved_; }
  ChannelReadRedirect(const ChannelReadRedirect&) = delete;
  ChannelReadRedirect& operator=(const ChannelReadRedirect&) = delete;

 private:
  int channel_;
  store::ChannelTransferProc saved_;
};

// A block of the program heap held for the time it lives.
class HeapShare {
 public:
  HeapShare() = default;
  HeapShare(const HeapShare&) = delete;
  HeapShare& operator=(const HeapShare&) = delete;
  bool Take(uint32_t bytes) { return store::TryGetMem(block_, bytes); }
  ~HeapShare() {
    if (block_ != nullptr) store::FreeMem(block_);
  }

 private:
  void* block_ = nullptr;
};

// How a row lies in the file and how it is stored: the extra samples of
// interleaved pixels are dropped, CMYK becomes RGB.
struct RowShape {
  uint32_t fileBytes = 0;    // one row of one plane as decoded
  uint32_t storedBytes = 0;  // what goes into the channel
  uint32_t fileSamples = 1;  // per pixel within a plane row
  uint32_t keptSamples = 1;
  bool cmyk = false;

  static RowShape Of(const store::ImageDescRecord& d, uint16_t fileSamples) {
    RowShape s;
    const bool interleaved = d.Planes == 1 && d.PlanarConfig != 2;
    s.fileSamples = interleaved ? std::max(fileSamples, d.SamplesPerPixel) : 1;
    s.keptSamples = interleaved ? d.SamplesPerPixel : 1;
    s.fileBytes =
        static_cast<uint32_t>((int64_t{d.Width} * s.fileSamples * d.BitsPerSample + 7) / 8);
    s.cmyk = d.Photometric == kPhotometricCmyk;
    const uint32_t kept = static_cast<uint32_t>(d.BytesPerRow);
    s.storedBytes = s.cmyk ? kept / 4 * 3 : kept;
    return s;
  }
  bool Unchanged() const { return fileSamples == keptSamples && !cmyk; }
  // Converts a decoded row in place; returns the bytes to store.
  uint32_t Apply(uint8_t* row, int32_t width, uint16_t bits) const {
    if (fileSamples != keptSamples) {
      DropExtraSamples(row, static_cast<uint32_t>(width), bits, fileSamples, keptSamples);
    }
    if (cmyk) CmykToRgb(row, row, static_cast<uint32_t>(width));
    return storedBytes;
  }
};

// Connects the LZW decoder to the channel: compressed bytes through
// ChannelRead, rows (shaped) through ChannelWrite. Each strip delivers
// exactly its rows, so that a damaged strip cannot shift the rows of the
// others.
class LzwChannelIo : public TiffLzwIo {
 public:
  LzwChannelIo(int channel, const RowShape& shape)
      : channel_(store::Channels[channel]), shape_(shape), row_(shape.fileBytes, 0) {}
  uint32_t Read(uint8_t* buffer, uint32_t count) override {
    uint32_t got = 0;
    channel_.ChannelRead(buffer, count, got);
    return got;
  }
  bool WriteRow(const uint8_t* row, uint32_t length) override {
    if (rowsInStrip >= expectedRows) return true;  // rows beyond the strip are dropped
    ++rowsInStrip;
    uint32_t written = 0;
    if (shape_.Unchanged()) {
      channel_.ChannelWrite(row, length, written);
      return written == length;
    }
    std::memcpy(row_.data(), row, std::min<size_t>(length, row_.size()));
    const auto& d = ImageDesc;
    const uint32_t stored = shape_.Apply(row_.data(), d.Width, d.BitsPerSample);
    channel_.ChannelWrite(row_.data(), stored, written);
    return written == stored;
  }
  void Progress(int32_t done, int32_t total) override { store::ProgressHook(done, total); }
  bool Aborted() override { return store::AbortHook(); }
  bool PadStrip() {
    const std::vector<uint8_t> zeros(row_.size(), 0);
    while (rowsInStrip < expectedRows) {
      if (!WriteRow(zeros.data(), static_cast<uint32_t>(zeros.size()))) return false;
    }
    return true;
  }
  int32_t rowsInStrip = 0;
  int32_t expectedRows = 0;

 private:
  store::ExchangeChannel& channel_;
  RowShape shape_;
  std::vector<uint8_t> row_;
};

// One data pass. It owns its open file and its LZW decoder; the channel's
// ChannelRead reaches the file through a routine bound to this object.
class ImageReader {
 public:
  ImageReader(const PString& fileName, int channel) : fileName_(fileName), channel_(channel) {}
  ImageReader(const ImageReader&) = delete;
  ImageReader& operator=(const ImageReader&) = delete;
  bool Run();

 private:
  bool Check();
  bool Decode();
  bool ReadRows(int32_t plane);
  bool ReadLzw(int32_t plane, LzwChannelIo& io);
  bool ReadCcitt(int32_t plane);
  bool ReadFailed() {
    store::DosErrorText(kDosReadError);
    return false;
  }
  bool StripOffset(int64_t strip, int64_t& offset) const {
    const auto& d = ImageDesc;
    if (strip < 0 || strip >= static_cast<int64_t>(d.StripOffsets.size())) return false;
    offset = d.StripOffsets[static_cast<size_t>(strip)];
    return offset <= file_.Size();
  }
  bool FitsTheStore() const;
  bool MergePlanes8();
  bool MergeFourBitPlanes();
  bool ReadStoreRow(int64_t position, uint8_t* row, uint32_t length);
  bool WriteStoreRow(int64_t position, const uint8_t* row, uint32_t length);

  // ChannelRead while the strips are decoded: the file, bits reversed for
  // FillOrder 2.
  static void ReadFile(void* context, void* buffer, uint32_t count, uint32_t& transferred) {
    auto* self = static_cast<ImageReader*>(context);
    transferred = self->file_.Read(buffer, count);
    if (self->reverseBits_) ReverseBits(static_cast<uint8_t*>(buffer), transferred);
  }
  uint32_t ReadFile(uint8_t* buffer, uint32_t count) {
    uint32_t got = 0;
    ReadFile(this, buffer, count, got);
    return got;
  }

  const PString& fileName_;
  int channel_;
  TiffFile file_;
  TiffLzwDecoder lzw_;
  bool reverseBits_ = false;
  bool lzwErrorAccepted_ = false;  // "Weiter" to a damaged strip holds for the image
  RowShape shape_;
  std::vector<uint8_t> row_;
};

// The checks before anything is read, in the order the user meets them.
bool ImageReader::Check() {
  const auto& d = ImageDesc;
  const uint32_t depth = uint32_t{d.BitsPerSample} * d.SamplesPerPixel;
  const bool depthOk =
      (d.BitsPerSample == 1 || d.BitsPerSample == 2 || d.BitsPerSample == 4 ||
       d.BitsPerSample == 8) &&
      (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 24 || depth == 32);
  // 32 bits are drawable only as CMYK, which becomes RGB.
  if (!depthOk || (depth == 32 && d.Photometric != kPhotometricCmyk)) {
    LastErrorText = kDepthUnsupported.Str();
    return false;
  }
  if (d.Photometric == kPhotometricCmyk &&
      !store::AskHook("Farbumwandlung noch fehlerhaft. Weiter\a")) {
    LastErrorText = "Nicht korrekt unterstütztes Format"_cp437.Str();
    return false;
  }
  const uint16_t c = d.Compression;
  if (c != kCompressionNone && !IsCcitt(c) && c != kCompressionLzw && c != kCompressionPackbits) {
    LastErrorText = kCompressionUnsupported.Str();
    return false;
  }
  // The fax codings carry one bilevel sample per pixel and nothing else.
  if (IsCcitt(c) && (depth != 1 || TiffReader.fileSamples != 1 || d.Planes != 1)) {
    LastErrorText = kDepthUnsupported.Str();
    return false;
  }
  // Horizontal differencing is defined here for 8-bit samples only.
  if (c == kCompressionLzw && d.Predictor == 2 && d.BitsPerSample != 8) {
    LastErrorText = kCompressionUnsupported.Str();
    return false;
  }
  if (d.Width > kMaxWidth || d.Width <= 0 || d.Height <= 0 || d.BytesPerRow <= 0 ||
      d.RowsPerStrip <= 0) {
    LastErrorText = d.Width > kMaxWidth ? kWidthLimit.Str() : kHeaderError.Str();
    return false;
  }
  const int64_t strips = int64_t{d.StripsPerPlane} * d.Planes;
  if (static_cast<int64_t>(d.StripOffsets.size()) < strips ||
      static_cast<int64_t>(d.StripByteCounts.size()) < strips) {
    LastErrorText = kNotConforming.Str();
    return false;
  }
  if (!FitsTheStore()) {
    LastErrorText = kStoreFull.Str();
    return false;
  }
  return true;
}

// Whether the rows the file claims (and the copy that merging planes makes)
// can fit into the line store at all: heap and swap room together, and
// positions below 2 GB. A file that claims more is refused before a row is
// decoded, however little data it holds.
bool ImageReader::FitsTheStore() const {
  const auto& d = ImageDesc;
  const auto& ch = store::Channels[channel_];
  int64_t bytes = int64_t{d.Height} * shape_.storedBytes * d.Planes;
  if (d.Planes > 1) bytes *= 2;
  if (ch.ChannelPos != nullptr && int64_t{ch.ChannelPos()} + bytes > 0x7FFFFFFF) return false;
  if (ch.ChannelWrite != store::StoreWrite) return true;  // another sink judges for itself
  int64_t heapBytes = 0, diskBytes = 0;
  store::StoreMemInfo(heapBytes, diskBytes);
  // The store's pages are whole: count the rows' pages.
  const int64_t page = store::kStorePageSize;
  return (bytes + page - 1) / page * page <= heapBytes + diskBytes;
}

bool ImageReader::Run() {
  auto& d = ImageDesc;
  auto& ch = store::Channels[channel_];
  shape_ = RowShape::Of(d, TiffReader.fileSamples);
  if (!Check()) return false;
  const uint16_t c = d.Compression;
  const bool ccitt = IsCcitt(c);

  // The buffers' share of the program heap, as the DOS program takes them
  // from it: the row buffer and, for LZW, the decoder's row, input, string
  // table and stack. Too little heap ends the read before anything is done.
  const uint32_t heapBytes = (ccitt ? 0u : shape_.fileBytes) +
                             (c == kCompressionLzw ? shape_.fileBytes + 4096 + 12288 + 4097 : 0);
  HeapShare heap;
  if (heapBytes > 0 && !heap.Take(heapBytes)) return false;
  if (!ccitt) row_.assign(shape_.fileBytes, 0);

  // FillOrder 2: the file's bytes are reversed as they are read, before
  // any decoding, as libtiff does for every compression.
  reverseBits_ = d.FillOrder == 2;
  store::ImageStart = ch.ChannelPos();
  uint16_t dosError = 0;
  if (!file_.Open(fileName_, dosError)) {
    store::DosErrorText(static_cast<int16_t>(dosError));
    return false;
  }
  bool ok = Decode();
  file_.Close();
  row_ = {};
  if (!ok) return false;

  if (d.Photometric == kPhotometricCmyk) {
    d.Photometric = kPhotometricRgb;
    d.SamplesPerPixel = 3;
    d.BytesPerRow = static_cast<int32_t>(shape_.storedBytes);
  }
  if (d.FillOrder == 2) {
    d.FillOrder = 1;
    RemoveTag(kTagFillOrder);
  }
  store::ImageEnd = ch.ChannelPos();
  d.StripOffsets = {};
  d.StripByteCounts = {};

  if (d.PlanarConfig == 2 && d.BitsPerSample == 8 && d.Planes > 1) return MergePlanes8();
  if (d.SamplesPerPixel == 4 && d.BitsPerSample == 1 && d.Planes == 4) return MergeFourBitPlanes();
  return true;
}

// The strips of every plane; the channel reads from the file meanwhile.
bool ImageReader::Decode() {
  const auto& d = ImageDesc;
  const uint16_t c = d.Compression;
  const bool ccitt = IsCcitt(c);
  LzwChannelIo io(channel_, shape_);
  if (c == kCompressionLzw) {
    // Rows come out as the file has them; the io shapes them.
    TiffLzwParams p{d.Width,
                    d.Height,
                    static_cast<int32_t>(shape_.fileBytes),
                    d.Predictor,
                    static_cast<uint16_t>(shape_.fileSamples),
                    kPhotometricBlackIsZero};
    if (!lzw_.Begin(p, &io)) {
      LastErrorText = "Nicht genügend Speicher"_cp437.Str();
      return false;
    }
  }
  ChannelReadRedirect redirect(channel_, store::ChannelTransferProc(&ImageReader::ReadFile, this));
  bool ok = true;
  for (int32_t p = 0; ok && p < d.Planes; ++p) {
    ok = ccitt ? ReadCcitt(p) : c == kCompressionLzw ? ReadLzw(p, io) : ReadRows(p);
  }
  if (c == kCompressionLzw) {
    const LzwError e = lzw_.End();
    if (ok && e == LzwError::kStoreFull) {
      LastErrorText = kStoreFull.Str();
      ok = false;
    }
  }
  return ok;
}

// The data file as a byte source (bits reversed for FillOrder 2).
class ReaderSource : public ByteSource {
 public:
  explicit ReaderSource(std::function<uint32_t(uint8_t*, uint32_t)> read)
      : read_(std::move(read)) {}
  uint32_t Read(uint8_t* buffer, uint32_t count) override { return read_(buffer, count); }

 private:
  std::function<uint32_t(uint8_t*, uint32_t)> read_;
};

bool ImageReader::ReadRows(int32_t plane) {
  const auto& d = ImageDesc;
  const uint32_t length = shape_.fileBytes;
  const bool packed = d.Compression == kCompressionPackbits;
  ReaderSource source([this](uint8_t* buffer, uint32_t count) { return ReadFile(buffer, count); });
  PackbitsReader packbits(source);
  for (int32_t r = 0; r < d.Height; ++r) {
    const int64_t strip = r / d.RowsPerStrip + int64_t{plane} * d.StripsPerPlane;
    const int64_t rowInStrip = r % d.RowsPerStrip;
    int64_t offset;
    if (!packed) {
      if (!StripOffset(strip, offset) || !file_.Seek(offset + rowInStrip * length) ||
          ReadFile(row_.data(), length) != length) {
        return ReadFailed();
      }
    } else {
      if (rowInStrip == 0) {
        if (!StripOffset(strip, offset) || !file_.Seek(offset)) return ReadFailed();
        packbits.Reset();
      }
      if (!packbits.Fill(row_.data(), length)) return ReadFailed();
    }
    const uint32_t stored = shape_.Apply(row_.data(), d.Width, d.BitsPerSample);
    if (!StoreTiffRow(channel_, row_.data(), stored, r, plane)) return false;
  }
  return true;
}

bool ImageReader::ReadLzw(int32_t plane, LzwChannelIo& io) {
  const auto& d = ImageDesc;
  int32_t rowsDone = 0;
  for (int64_t k = 0; rowsDone < d.Height; ++k) {
    const int64_t strip = int64_t{plane} * d.StripsPerPlane + k;
    const int32_t rows = std::min(d.Height - rowsDone, d.RowsPerStrip);
    int64_t offset;
    if (!StripOffset(strip, offset) || !file_.Seek(offset)) return ReadFailed();
    io.expectedRows = rows;
    io.rowsInStrip = 0;
    switch (lzw_.DecodeStrip(d.StripByteCounts[static_cast<size_t>(strip)])) {
      case LzwError::kNone:
        break;
      case LzwError::kStoreFull:
        LastErrorText = kStoreFull.Str();
        return false;
      case LzwError::kRead:
        return ReadFailed();
      case LzwError::kAborted:
        return false;
      case LzwError::kBadCode:
        if (!lzwErrorAccepted_ && !store::AskHook(kLzwQuestion)) {
          LastErrorText = "Fehler in LZW-Kodierung";
          return false;
        }
        lzwErrorAccepted_ = true;
        break;
    }
    // A strip that ended early keeps its partial row and is filled up with
    // empty rows.
    if (io.rowsInStrip < rows && (lzw_.FlushRow() == LzwError::kStoreFull || !io.PadStrip())) {
      LastErrorText = kStoreFull.Str();
      return false;
    }
    rowsDone += rows;
  }
  return true;
}

bool ImageReader::ReadCcitt(int32_t plane) {
  const auto& d = ImageDesc;
  int32_t rowsDone = 0;
  for (int64_t k = 0; rowsDone < d.Height; ++k) {
    const int64_t strip = int64_t{plane} * d.StripsPerPlane + k;
    const int32_t rows = std::min(d.Height - rowsDone, d.RowsPerStrip);
    int64_t offset;
    if (!StripOffset(strip, offset) || !file_.Seek(offset)) return ReadFailed();
    if (!DecodeCcittStrip(d.Compression, d.Width, d.Height, rowsDone, rows, channel_)) return false;
    rowsDone += rows;
  }
  return true;
}

bool ImageReader::ReadStoreRow(int64_t position, uint8_t* row, uint32_t length) {
  auto& ch = store::Channels[channel_];
  uint32_t got = 0;
  ch.ChannelSeek(static_cast<int32_t>(position));
  ch.ChannelRead(row, length, got);
  return got == length;
}

bool ImageReader::WriteStoreRow(int64_t position, const uint8_t* row, uint32_t length) {
  auto& ch = store::Channels[channel_];
  uint32_t written = 0;
  ch.ChannelSeek(static_cast<int32_t>(position));
  ch.ChannelWrite(row, length, written);
  if (written == length) return true;
  LastErrorText = kStoreFull.Str();
  return false;
}

// Planar 8-bit samples become interleaved rows behind the planes.
bool ImageReader::MergePlanes8() {
  auto& d = ImageDesc;
  const int64_t planes = d.Planes, bpr = d.BytesPerRow, start = store::ImageStart;
  const int64_t end = store::ImageEnd;
  std::vector<uint8_t> planeRow(static_cast<size_t>(bpr)), out(static_cast<size_t>(planes * bpr));
  for (int32_t r = 0; r < d.Height; ++r) {
    for (int64_t p = 0; p < planes; ++p) {
      if (!ReadStoreRow(start + (p * d.Height + r) * bpr, planeRow.data(),
                        static_cast<uint32_t>(bpr))) {
        LastErrorText = kStoreFull.Str();
        return false;
      }
      for (int64_t j = 0; j < bpr; ++j) out[static_cast<size_t>(planes * j + p)] = planeRow[j];
    }
    if (!WriteStoreRow(end + r * planes * bpr, out.data(), static_cast<uint32_t>(out.size()))) {
      return false;
    }
  }
  store::ImageStart = static_cast<int32_t>(end);
  store::ImageEnd = store::Channels[channel_].ChannelPos();
  d.BytesPerRow = static_cast<int32_t>(bpr * planes);
  d.Planes = 1;
  d.PlanarConfig = 1;
  return true;
}

// Four planes of 1-bit samples become one 4-bit pixel per nibble, plane 3
// in the top bit.
bool ImageReader::MergeFourBitPlanes() {
  auto& d = ImageDesc;
  static const auto table = [] {
    std::array<std::array<uint8_t, 4>, 256> t{};
    for (int b = 0; b < 256; ++b) {
      for (int k = 0; k < 4; ++k) {
        t[b][k] =
            static_cast<uint8_t>(((b >> (7 - 2 * k)) & 1) << 7 | ((b >> (6 - 2 * k)) & 1) << 3);
      }
    }
    return t;
  }();
  const int64_t bpr = d.BytesPerRow, start = store::ImageStart, end = store::ImageEnd;
  std::vector<uint8_t> planeRow(static_cast<size_t>(bpr)), out(static_cast<size_t>(4 * bpr));
  for (int32_t r = 0; r < d.Height; ++r) {
    std::fill(out.begin(), out.end(), 0);
    for (int64_t p = 0; p < 4; ++p) {
      if (!ReadStoreRow(start + (p * d.Height + r) * bpr, planeRow.data(),
                        static_cast<uint32_t>(bpr))) {
        LastErrorText = kStoreFull.Str();
        return false;
      }
      for (int64_t j = 0; j < bpr; ++j) {
        for (int k = 0; k < 4; ++k) {
          uint8_t& o = out[static_cast<size_t>(4 * j + k)];
          o = static_cast<uint8_t>(table[planeRow[j]][k] | (o >> 1));
        }
      }
    }
    if (!WriteStoreRow(end + r * 4 * bpr, out.data(), static_cast<uint32_t>(out.size()))) {
      return false;
    }
  }
  store::ImageStart = static_cast<int32_t>(end);
  store::ImageEnd = store::Channels[channel_].ChannelPos();
  d.BytesPerRow = static_cast<int32_t>(4 * bpr);
  d.BitsPerSample = 4;
  d.SamplesPerPixel = 1;
  d.MaxSampleValue = 15;
  d.Planes = 1;
  d.PlanarConfig = 1;
  return true;
}

}  // namespace

bool StoreTiffRow(int channel, uint8_t* row, uint32_t length, int32_t rowNumber, int32_t plane) {
  const auto& d = ImageDesc;
  uint32_t written = 0;
  store::Channels[channel].ChannelWrite(row, length, written);
  if (written < length) {
    LastErrorText = kStoreFull.Str();
    return false;
  }
  store::ProgressHook(rowNumber + d.Height * plane, d.Height * d.Planes - 1);
  if (rowNumber % 16 == 0 && store::AbortHook()) return false;
  return true;
}

bool ReadTiffImage(const PString& fileName, int channel) {
  if (channel < 0 || channel >= store::kChannelCount) return false;
  bool ok;
  {
    ImageReader reader(fileName, channel);
    ok = reader.Run();
  }
  ImageDesc.StripOffsets = {};
  ImageDesc.StripByteCounts = {};
  return ok;
}

}  // namespace formats
