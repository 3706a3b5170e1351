#include "formats/tiff_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "formats/ccitt_tiff.h"
#include "formats/lzw.h"
#include "formats/packbits.h"
#include "formats/tiff_file.h"
#include "formats/tiff_pixels.h"
#include "formats/tiff_tags.h"
#include "machine/cp437.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/keyboard.h"
#include "store/services.h"

namespace formats {

CcittStripDecoder CcittDecodeStrip = DecodeCcittStrip;

namespace {

using store::ImageDesc;
using store::LastErrorText;
using store::PString;
using store::TiffTagEntry;

constexpr auto kNotConforming = "Datei entspricht nicht TIFF-Konvention!"_cp437;
constexpr auto kWrongFormat = "Falsches TIFF-Format!"_cp437;
constexpr auto kHeaderError = "Fehler in TIFF-Header."_cp437;
constexpr auto kDepthUnsupported = "Farbtiefe wird nicht unterstützt"_cp437;
constexpr auto kCompressionUnsupported = "Kompressionsart nicht unterstützt."_cp437;
constexpr auto kStoreFull = "Zuwenig EMS/XMS- oder Plattenspeicher."_cp437;
constexpr auto kTooManyTags = "Mehr als 64 TIFF-Tags werden nicht unterstützt!"_cp437;
constexpr auto kTooManyStrips = "Mehr als 16383 Streifen werden nicht unterstützt!"_cp437;
constexpr auto kWidthLimit = "Bildbreite ist z.Zt. auf 16384 Pixel beschränkt."_cp437;
constexpr int16_t kDosReadError = 100;
constexpr int32_t kMaxStrips = 16383;
constexpr int32_t kMaxWidth = 16384;

// The file of the header pass, for ReadTagString.
TiffFile headerFile;

void ShowLine(std::string_view text) { store::ShowLineHook(text); }

// ------------------------------------------------------------ header pass

class HeaderReader {
 public:
  explicit HeaderReader(const PString& fileName) : fileName_(fileName) {}
  bool Run();

 private:
  // A header value could not be read: the whole pass fails.
  bool ValueFailed() {
    ShowLine("");
    ShowLine(kNotConforming);
    if (LastErrorText.empty()) LastErrorText = kHeaderError.Str();
    return false;
  }
  void FormatError(std::string_view message) {
    ShowLine("");
    ShowLine(message);
    ShowLine("Weiter mit beliebiger Taste..."_cp437);
    store::ReadKeyHook();
    bad_ = true;
  }

  bool ReadDirectory(uint32_t offset, uint32_t& next);
  bool Interpret();
  bool ReadValues(const TiffTagEntry& e, uint32_t maxCount, std::vector<uint32_t>& values);
  bool ReadRational(uint16_t tag, int32_t& num, int32_t& den);
  uint32_t TagValue(uint16_t tag, uint32_t absent) {
    TiffTagEntry e;
    return FindTag(tag, e) ? e.value : absent;
  }
  bool ReadGrayCurve(const TiffTagEntry& e);
  bool ReadColorMap();
  bool ReadStripTables();
  bool ReadStripTable(const TiffTagEntry& e, uint32_t add, std::vector<uint32_t>& table);

  const PString& fileName_;
  TiffFile& file_ = headerFile;
  bool bad_ = false;
};

bool HeaderReader::Run() {
  auto& d = ImageDesc;
  store::ResetImageDesc();
  d.BaseOffset = 0;
  d.MotorolaOrder = false;
  LastErrorText.clear();
  uint16_t dosError = 0;
  if (!file_.Open(fileName_, dosError)) {
    store::DosErrorText(static_cast<int16_t>(dosError));
    return false;
  }
  file_.motorola = false;
  const int64_t size = file_.Size();

  uint16_t w;
  if (!file_.ReadWord(w)) return ValueFailed();
  if (w == 0xD0C5) {
    uint16_t w2;
    if (!file_.ReadWord(w2)) return ValueFailed();
    if (w2 == 0xC6D3) {
      uint32_t base;
      if (!file_.Seek(20) || !file_.ReadLong(base) || !file_.Seek(base) || !file_.ReadWord(w)) {
        return ValueFailed();
      }
      d.BaseOffset = base;
    }
  } else if (w == 0x5A4D) {
    uint16_t n;
    if (!file_.Seek(size - 2) || !file_.ReadWord(n) || size - n - 2 < 0 ||
        !file_.Seek(size - n - 2) || !file_.ReadWord(w)) {
      return ValueFailed();
    }
    d.BaseOffset = static_cast<uint32_t>(size - n - 2);
  }
  const uint32_t base = d.BaseOffset;
  d.MotorolaOrder = w != 0x4949;
  file_.motorola = d.MotorolaOrder;
  char order = static_cast<char>(w & 0xFF);
  PString fileTypeLine = "Filetyp: " + PString(2, order);

  uint16_t version;
  if (!file_.ReadWord(version)) {
    return ValueFailed();
  }
  if (version != 42) {
    LastErrorText = fileName_ + " ist keine TIFF-Datei!";
    return false;
  }
  ShowLine(fileTypeLine + ", Version: 42");
  uint32_t first;
  if (!file_.ReadLong(first)) {
    return ValueFailed();
  }
  d.FirstIfdOffset = first + base;

  // Choose the image; a chain that leads back to a directory already read
  // or out of the file ends at the directory in hand.
  std::set<uint32_t> visited;
  uint32_t current = d.FirstIfdOffset;
  for (;;) {
    uint32_t next = 0;
    visited.insert(current);
    if (!ReadDirectory(current, next)) return false;
    d.CurrentIfdOffset = current;
    d.NextIfdOffset = 0;
    if (next == 0) break;
    next += base;
    if (visited.count(next) || next >= size) break;
    d.NextIfdOffset = next;
    ShowLine(fileName_ + " enthält mehrere Bilder."_cp437.Str());
    bool skip = store::AskHook("Dieses Bild überspringen"_cp437);
    ShowLine("");
    if (!skip) break;
    current = next;
  }
  bool ok = Interpret();
  file_.Close();
  return ok;
}

bool HeaderReader::ReadDirectory(uint32_t offset, uint32_t& next) {
  auto& d = ImageDesc;
  uint16_t count;
  if (!file_.Seek(offset) || !file_.ReadWord(count)) return ValueFailed();
  if (count > store::ImageDescRecord::kMaxTags) {
    LastErrorText = kTooManyTags.Str();
    return false;
  }
  std::vector<uint8_t> raw(size_t{count} * 12);
  if (!file_.ReadExact(raw.data(), static_cast<uint32_t>(raw.size()))) return ValueFailed();
  auto word = [&](size_t at) {
    return d.MotorolaOrder ? static_cast<uint16_t>(raw[at] << 8 | raw[at + 1])
                           : static_cast<uint16_t>(raw[at + 1] << 8 | raw[at]);
  };
  auto dword = [&](size_t at) {
    return d.MotorolaOrder ? (uint32_t{word(at)} << 16 | word(at + 2))
                           : (uint32_t{word(at + 2)} << 16 | word(at));
  };
  d.TagCount = count;
  for (uint16_t i = 0; i < count; ++i) {
    TiffTagEntry e;
    e.tag = word(i * 12u);
    e.type = word(i * 12u + 2);
    e.count = dword(i * 12u + 4);
    e.value = dword(i * 12u + 8);
    NormaliseTiffEntry(e, d.MotorolaOrder, d.BaseOffset);
    d.Tags[i] = e;
  }
  if (!file_.ReadLong(next)) return ValueFailed();
  return true;
}

// The values of an entry, from the entry itself or from its offset; false
// when they lie outside the file.
bool HeaderReader::ReadValues(const TiffTagEntry& e, uint32_t maxCount,
                              std::vector<uint32_t>& values) {
  values.clear();
  uint32_t size = TiffTypeSize(e.type);
  uint32_t n = std::min(e.count, maxCount);
  if (size == 0 || size == 8) return false;
  if (!TiffValuesAtOffset(e)) {
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t shift = i * size * 8;
      uint32_t mask = size == 4 ? 0xFFFFFFFFu : (1u << (size * 8)) - 1;
      values.push_back((e.value >> shift) & mask);
    }
    return true;
  }
  if (int64_t{e.value} + int64_t{n} * size > file_.Size() || !file_.Seek(e.value)) return false;
  std::vector<uint8_t> raw(size_t{n} * size);
  if (!file_.ReadExact(raw.data(), static_cast<uint32_t>(raw.size()))) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* p = &raw[size_t{i} * size];
    uint32_t v = 0;
    for (uint32_t k = 0; k < size; ++k) {
      v = file_.motorola ? (v << 8 | p[k]) : (v | uint32_t{p[k]} << (8 * k));
    }
    values.push_back(v);
  }
  return true;
}

bool HeaderReader::ReadRational(uint16_t tag, int32_t& num, int32_t& den) {
  TiffTagEntry e;
  if (!FindTag(tag, e)) return true;
  uint32_t n, dd;
  if (!file_.Seek(e.value) || !file_.ReadLong(n) || !file_.ReadLong(dd)) return false;
  num = static_cast<int32_t>(n);
  den = static_cast<int32_t>(dd);
  return true;
}

bool HeaderReader::Interpret() {
  auto& d = ImageDesc;
  ReadTagString(kTagArtist, d.Artist);
  ReadTagString(kTagSoftware, d.Software);
  ReadTagString(kTagImageDescription, d.Description);

  TiffTagEntry e;
  if (!FindTag(kTagImageWidth, e) || !FindTag(kTagImageLength, e)) {
    FormatError(kWrongFormat);
  }
  d.Width = static_cast<int32_t>(TagValue(kTagImageWidth, 0));
  d.Height = static_cast<int32_t>(TagValue(kTagImageLength, 0));
  if (!bad_ && (d.Width <= 0 || d.Height <= 0)) FormatError(kWrongFormat);
  d.XResNum = d.YResNum = 96;
  d.XResDen = d.YResDen = 1;
  if (!ReadRational(kTagXResolution, d.XResNum, d.XResDen) ||
      !ReadRational(kTagYResolution, d.YResNum, d.YResDen)) {
    return ValueFailed();
  }
  if (TagValue(kTagResolutionUnit, 2) == 3) {
    auto scale = [](int32_t v, int f) { return static_cast<int32_t>(static_cast<int64_t>(v) * f); };
    d.XResNum = scale(d.XResNum, 100);
    d.XResDen = scale(d.XResDen, 254);
    d.YResNum = scale(d.YResNum, 100);
    d.YResDen = scale(d.YResDen, 254);
  }

  d.Compression = static_cast<uint16_t>(TagValue(kTagCompression, 1));
  d.Predictor = static_cast<uint16_t>(TagValue(kTagPredictor, 1));
  d.Photometric = static_cast<uint16_t>(TagValue(kTagPhotometric, 1));
  int64_t rows = static_cast<int32_t>(TagValue(kTagRowsPerStrip, 2147483647));
  if (rows == 0) {
    FormatError(kWrongFormat);
    rows = 1;
  }
  if (rows > d.Height || rows < 0) rows = d.Height;
  d.RowsPerStrip = static_cast<int32_t>(std::max<int64_t>(rows, 1));
  d.StripsPerPlane =
      static_cast<int32_t>((int64_t{d.RowsPerStrip} + d.Height - 1) / d.RowsPerStrip);
  d.SamplesPerPixel = static_cast<uint16_t>(TagValue(kTagSamplesPerPixel, 1));
  if (d.SamplesPerPixel == 0) {
    FormatError(kWrongFormat);
    d.SamplesPerPixel = 1;
  }

  d.BitsPerSample = 1;
  if (FindTag(kTagBitsPerSample, e)) {
    if (e.count != d.SamplesPerPixel && !store::AskHook(PString(kNotConforming) + " Weiter")) {
      FormatError(kWrongFormat);
    }
    std::vector<uint32_t> values;
    if (e.count == 1 || !ReadValues(e, 16, values) || values.empty()) {
      d.BitsPerSample = static_cast<uint16_t>(e.value);
    } else {
      d.BitsPerSample = static_cast<uint16_t>(values[0]);
      for (size_t i = 1; i < values.size(); ++i) {
        if (values[i] != values[0])
          FormatError("Unterschiedliche BitsPerSample nicht unterstützt!"_cp437);
      }
    }
  }
  const bool indexed = d.Photometric == 3 || d.Photometric <= 1;
  const uint32_t pixelBits =
      indexed ? uint32_t{d.BitsPerSample} * d.SamplesPerPixel : uint32_t{d.BitsPerSample};
  d.MaxSampleValue = static_cast<uint16_t>(pixelBits >= 16 ? 0xFFFF : (1u << pixelBits) - 1);
  d.PlanarConfig = static_cast<uint16_t>(TagValue(kTagPlanarConfig, 1));
  d.Planes = d.PlanarConfig == 2 && d.Photometric == 2 ? d.SamplesPerPixel : 1;
  d.FillOrder = static_cast<int16_t>(TagValue(kTagFillOrder, 1));
  // The view loop brings an image stored turned or mirrored upright.
  const uint32_t orientation = TagValue(kTagOrientation, 1);
  d.Orientation = static_cast<int16_t>(orientation >= 1 && orientation <= 8 ? orientation : 1);
  int64_t rowBytes = (int64_t{d.Width} * d.SamplesPerPixel / d.Planes * d.BitsPerSample + 7) / 8;
  if (rowBytes > 0x7FFFFFFF) {
    FormatError(kWrongFormat);
    rowBytes = 0;
  }
  d.BytesPerRow = static_cast<int32_t>(rowBytes);

  if (bad_) {
    LastErrorText = kHeaderError.Str();
    return false;
  }

  switch (d.Photometric) {
    case 0:
    case 1: {
      if (d.MaxSampleValue > 255) {
        FormatError(kDepthUnsupported);
        break;
      }
      int64_t unit = static_cast<int16_t>(TagValue(kTagGrayResponseUnit, 3));
      if (unit < 1 || unit > 5) {
        FormatError(kWrongFormat);
        break;
      }
      d.GrayResponseUnit = static_cast<int16_t>(unit);
      d.GrayResponseDivisor = static_cast<int32_t>(std::lround(std::pow(10.0, unit)));
      bool curve = FindTag(kTagGrayResponseCurve, e);
      if (curve) {
        if (!ReadGrayCurve(e)) return ValueFailed();
      } else {
        DefaultGrayCurve();
      }
      BuildGrayPalette();
      store::PaletteLast = d.MaxSampleValue;
      if (curve) {
        ShowLine("Anpassungskurve für Graustufen gefunden."_cp437);
        d.Photometric = 3;
      }
      break;
    }
    case 2:
      break;
    case 5:
      // Only four 8-bit samples per pixel, interleaved, are converted.
      if (d.SamplesPerPixel != 4 || d.BitsPerSample != 8 || d.PlanarConfig != 1) {
        FormatError(kDepthUnsupported);
      }
      break;
    case 3:
      if (d.MaxSampleValue > 255) {
        FormatError(kDepthUnsupported);
        break;
      }
      if (!ReadColorMap()) return ValueFailed();
      break;
    default:
      FormatError("Nur Bilevel-, Graustufen-, Paletten- und RGB-TIFF unterstützt!"_cp437);
  }

  bool strips = !bad_ && ReadStripTables();
  if (!strips || bad_) {
    if (LastErrorText.empty()) LastErrorText = kHeaderError.Str();
    return false;
  }
  return true;
}

bool HeaderReader::ReadGrayCurve(const TiffTagEntry& e) {
  std::vector<uint32_t> values;
  if (!ReadValues(e, 256, values)) return false;
  auto& curve = ImageDesc.GrayCurve;
  for (size_t i = 0; i < values.size(); ++i) curve[i] = static_cast<int16_t>(values[i]);
  return true;
}

bool HeaderReader::ReadColorMap() {
  auto& d = ImageDesc;
  TiffTagEntry e;
  if (!FindTag(kTagColorMap, e)) {
    FormatError(kWrongFormat);
    return true;
  }
  const uint32_t entries = uint32_t{d.MaxSampleValue} + 1;
  uint32_t count = std::min(e.count, 3 * entries);
  if (count / 3 != entries || e.type != kTypeShort) {
    LastErrorText = "Falsches Palettenformat";
    bad_ = true;
    return true;
  }
  TiffTagEntry limited = e;
  limited.count = count;
  std::vector<uint32_t> values;
  if (!ReadValues(limited, count, values)) return false;
  for (int run = 0; run < 3; ++run) {
    const uint32_t* v = values.data() + run * entries;
    bool eightBit = std::all_of(v, v + entries, [](uint32_t x) { return x < 256; });
    for (uint32_t i = 0; i < entries; ++i) {
      uint8_t c = static_cast<uint8_t>(eightBit ? v[i] : v[i] >> 8);
      (run == 0 ? store::Palette[i].r : run == 1 ? store::Palette[i].g : store::Palette[i].b) = c;
    }
  }
  store::PaletteLast = static_cast<uint16_t>(entries - 1);
  return true;
}

bool HeaderReader::ReadStripTable(const TiffTagEntry& e, uint32_t add,
                                  std::vector<uint32_t>& table) {
  if (e.type != kTypeShort && e.type != kTypeLong && e.type != kTypeByte) {
    LastErrorText = kNotConforming.Str();
    return false;
  }
  std::vector<uint32_t> values;
  if (!ReadValues(e, e.count, values)) {
    LastErrorText = kNotConforming.Str();
    return false;
  }
  table.resize(values.size());
  for (size_t i = 0; i < values.size(); ++i) table[i] = values[i] + add;
  return true;
}

bool HeaderReader::ReadStripTables() {
  auto& d = ImageDesc;
  d.StripByteCounts.clear();
  d.StripOffsets.clear();
  const int64_t strips = int64_t{d.StripsPerPlane} * d.Planes;
  if (strips > kMaxStrips) {
    LastErrorText = kTooManyStrips.Str();
    return false;
  }
  TiffTagEntry e;
  if (FindTag(kTagStripByteCounts, e)) {
    if (e.count > kMaxStrips) {
      LastErrorText = kTooManyStrips.Str();
      return false;
    }
    if (!ReadStripTable(e, 0, d.StripByteCounts)) return false;
    if (static_cast<int64_t>(d.StripByteCounts.size()) < strips) {
      LastErrorText = kNotConforming.Str();
      return false;
    }
  } else {
    int64_t bytes = int64_t{d.RowsPerStrip} * d.BytesPerRow;
    d.StripByteCounts.assign(static_cast<size_t>(strips),
                             static_cast<uint32_t>(std::min<int64_t>(bytes, 0xFFFFFFFF)));
  }
  if (!FindTag(kTagStripOffsets, e)) return false;
  if (strips > e.count) {
    LastErrorText = kNotConforming.Str();
    return false;
  }
  if (e.count > kMaxStrips) {
    LastErrorText = kTooManyStrips.Str();
    return false;
  }
  return ReadStripTable(e, d.BaseOffset, d.StripOffsets);
}

// -------------------------------------------------------------- data pass

// The file of the data pass, as the channel's ChannelRead reaches it.
TiffFile dataFile;
bool dataReverse = false;

void FileChannelRead(void* buffer, uint32_t count, uint32_t& transferred) {
  transferred = dataFile.Read(buffer, count);
  if (dataReverse) ReverseBits(static_cast<uint8_t*>(buffer), transferred);
}

// Points a channel's ChannelRead at the file for the time it lives.
class ChannelReadRedirect {
 public:
  ChannelReadRedirect(int channel, bool active) : channel_(channel), active_(active) {
    if (!active_) return;
    saved_ = store::Channels[channel].ChannelRead;
    store::Channels[channel].ChannelRead = FileChannelRead;
  }
  ~ChannelReadRedirect() { Restore(); }
  void Restore() {
    if (active_) store::Channels[channel_].ChannelRead = saved_;
    active_ = false;
  }

 private:
  int channel_;
  bool active_;
  store::ChannelTransferProc saved_ = nullptr;
};

// Connects the LZW decoder to the channel: compressed bytes through
// ChannelRead, rows through ChannelWrite. Each strip delivers exactly its
// rows, so that a damaged strip cannot shift the rows of the others.
class LzwChannelIo : public TiffLzwIo {
 public:
  LzwChannelIo(int channel, uint32_t outputRowLength)
      : channel_(store::Channels[channel]), zeros_(outputRowLength, 0) {}
  uint32_t Read(uint8_t* buffer, uint32_t count) override {
    uint32_t got = 0;
    channel_.ChannelRead(buffer, count, got);
    return got;
  }
  bool WriteRow(const uint8_t* row, uint32_t length) override {
    if (rowsInStrip >= expectedRows) return true;  // rows beyond the strip are dropped
    ++rowsInStrip;
    uint32_t written = 0;
    channel_.ChannelWrite(row, length, written);
    return written == length;
  }
  void Progress(int32_t done, int32_t total) override { store::ProgressHook(done, total); }
  bool Aborted() override { return store::AbortHook(); }
  bool PadStrip() {
    while (rowsInStrip < expectedRows) {
      if (!WriteRow(zeros_.data(), static_cast<uint32_t>(zeros_.size()))) return false;
    }
    return true;
  }
  int32_t rowsInStrip = 0;
  int32_t expectedRows = 0;

 private:
  store::ExchangeChannel& channel_;
  std::vector<uint8_t> zeros_;
};

// A block of the program heap held for the time it lives.
class HeapShare {
 public:
  bool Take(uint32_t bytes) { return store::TryGetMem(block_, bytes); }
  ~HeapShare() {
    if (block_ != nullptr) store::FreeMem(block_);
  }

 private:
  void* block_ = nullptr;
};

class ImageReader {
 public:
  ImageReader(const PString& fileName, int channel) : fileName_(fileName), channel_(channel) {}
  bool Run();

 private:
  bool ReadRows(int32_t plane);
  bool ReadLzw(int32_t plane);
  bool ReadCcitt(int32_t plane);
  bool ReadFailed() {
    store::DosErrorText(kDosReadError);
    return false;
  }
  bool StripOffset(int64_t strip, int64_t& offset) const {
    const auto& d = ImageDesc;
    if (strip < 0 || strip >= static_cast<int64_t>(d.StripOffsets.size())) return false;
    offset = d.StripOffsets[static_cast<size_t>(strip)];
    return offset <= dataFile.Size();
  }
  bool MergePlanes8();
  bool MergeFourBitPlanes();
  bool ReadStoreRow(int64_t position, uint8_t* row, uint32_t length);
  bool WriteStoreRow(int64_t position, const uint8_t* row, uint32_t length);

  const PString& fileName_;
  int channel_;
  std::vector<uint8_t> row_;
  std::unique_ptr<LzwChannelIo> lzwIo_;
};

bool ImageReader::Run() {
  auto& d = ImageDesc;
  auto& ch = store::Channels[channel_];
  const uint32_t depth = uint32_t{d.BitsPerSample} * d.SamplesPerPixel;
  const bool depthOk =
      (d.BitsPerSample == 1 || d.BitsPerSample == 2 || d.BitsPerSample == 4 ||
       d.BitsPerSample == 8) &&
      (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 24 || depth == 32);
  if (!depthOk) {
    LastErrorText = kDepthUnsupported.Str();
    return false;
  }
  if (d.Photometric == 5 && !store::AskHook("Farbumwandlung noch fehlerhaft. Weiter\a")) {
    LastErrorText = "Nicht korrekt unterstütztes Format"_cp437.Str();
    return false;
  }
  const uint16_t c = d.Compression;
  const bool ccitt = c == 2 || c == 3 || c == 4;
  if (c != 1 && !ccitt && c != 5 && c != 32773) {
    LastErrorText = kCompressionUnsupported.Str();
    return false;
  }
  if (ccitt && CcittDecodeStrip == nullptr) {
    LastErrorText = kCompressionUnsupported.Str();
    return false;
  }
  // Horizontal differencing is defined here for 8-bit samples only.
  if (c == 5 && d.Predictor == 2 && d.BitsPerSample != 8) {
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

  // The buffers' share of the program heap, as the DOS program takes them
  // from it: the row buffer and, for LZW, the decoder's row, input, string
  // table and stack. Too little heap ends the read before anything is done.
  const uint32_t heapBytes =
      (ccitt ? 0u : static_cast<uint32_t>(d.BytesPerRow)) +
      (c == 5 ? static_cast<uint32_t>(d.BytesPerRow) + 4096 + 12288 + 4097 : 0);
  HeapShare heap;
  if (heapBytes > 0 && !heap.Take(heapBytes)) return false;

  if (!ccitt) row_.assign(static_cast<size_t>(d.BytesPerRow), 0);
  const uint32_t outputRow =
      static_cast<uint32_t>(d.Photometric == 5 ? d.BytesPerRow / 4 * 3 : d.BytesPerRow);
  if (c == 5) {
    lzwIo_ = std::make_unique<LzwChannelIo>(channel_, outputRow);
    TiffLzwParams p{d.Width,
                    d.Height,
                    d.BytesPerRow,
                    d.Predictor,
                    static_cast<uint16_t>(d.SamplesPerPixel / d.Planes),
                    d.Photometric};
    if (!LzwBeginDecode(p, lzwIo_.get())) {
      LastErrorText = "Nicht genügend Speicher"_cp437.Str();
      return false;
    }
  }
  dataReverse = d.FillOrder == 2 && c != 1;
  ChannelReadRedirect redirect(channel_, c == 5 || ccitt);

  store::ImageStart = ch.ChannelPos();
  uint16_t dosError = 0;
  if (!dataFile.Open(fileName_, dosError)) {
    store::DosErrorText(static_cast<int16_t>(dosError));
    if (c == 5) LzwEndDecode();
    return false;
  }
  bool ok = true;
  for (int32_t p = 0; ok && p < d.Planes; ++p) {
    ok = ccitt ? ReadCcitt(p) : c == 5 ? ReadLzw(p) : ReadRows(p);
  }
  dataFile.Close();
  if (c == 5) {
    LzwError e = LzwEndDecode();
    if (ok && e == LzwError::kStoreFull) {
      LastErrorText = kStoreFull.Str();
      ok = false;
    }
  }
  row_ = {};
  redirect.Restore();
  if (!ok) return false;

  if (d.Photometric == 5) {
    d.Photometric = 2;
    d.SamplesPerPixel = 3;
    d.BytesPerRow = d.BytesPerRow * 3 / 4;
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

// The data file as a byte source (bits reversed for FillOrder 2).
class DataFileSource : public ByteSource {
 public:
  uint32_t Read(uint8_t* buffer, uint32_t count) override {
    uint32_t got = 0;
    FileChannelRead(buffer, count, got);
    return got;
  }
};

bool ImageReader::ReadRows(int32_t plane) {
  const auto& d = ImageDesc;
  const uint32_t length = static_cast<uint32_t>(d.BytesPerRow);
  const bool packed = d.Compression == 32773;
  DataFileSource source;
  PackbitsReader packbits(source);
  for (int32_t r = 0; r < d.Height; ++r) {
    const int64_t strip = r / d.RowsPerStrip + int64_t{plane} * d.StripsPerPlane;
    const int64_t rowInStrip = r % d.RowsPerStrip;
    int64_t offset;
    if (!packed) {
      if (!StripOffset(strip, offset) || !dataFile.Seek(offset + rowInStrip * length) ||
          !dataFile.ReadExact(row_.data(), length)) {
        return ReadFailed();
      }
    } else {
      if (rowInStrip == 0) {
        if (!StripOffset(strip, offset) || !dataFile.Seek(offset)) return ReadFailed();
        packbits.Reset();
      }
      if (!packbits.Fill(row_.data(), length)) return ReadFailed();
    }
    uint32_t stored = length;
    if (d.Photometric == 5) {
      CmykToRgb(row_.data(), row_.data(), static_cast<uint32_t>(d.Width));
      stored = length / 4 * 3;
    }
    if (!StoreTiffRow(channel_, row_.data(), stored, r, plane)) return false;
  }
  return true;
}

bool ImageReader::ReadLzw(int32_t plane) {
  const auto& d = ImageDesc;
  int32_t rowsDone = 0;
  for (int64_t k = 0; rowsDone < d.Height; ++k) {
    const int64_t strip = int64_t{plane} * d.StripsPerPlane + k;
    const int32_t rows = std::min(d.Height - rowsDone, d.RowsPerStrip);
    int64_t offset;
    if (!StripOffset(strip, offset) || !dataFile.Seek(offset)) return ReadFailed();
    lzwIo_->expectedRows = rows;
    lzwIo_->rowsInStrip = 0;
    switch (LzwDecodeStrip(d.StripByteCounts[static_cast<size_t>(strip)])) {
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
        if (!store::AskHook("Fehler in LZW-Kodierung. Weiter")) {
          LastErrorText = "Fehler in LZW-Kodierung";
          return false;
        }
        break;
    }
    // A strip that ended early keeps its partial row and is filled up with
    // empty rows.
    if (lzwIo_->rowsInStrip < rows &&
        (LzwFlushRow() == LzwError::kStoreFull || !lzwIo_->PadStrip())) {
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
    if (!StripOffset(strip, offset) || !dataFile.Seek(offset)) return ReadFailed();
    if (!CcittDecodeStrip(d.Compression, d.Width, d.Height, rowsDone, rows, channel_)) return false;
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

// ------------------------------------------------------------- public API

bool ReadTiffHeader(const PString& fileName) {
  HeaderReader reader(fileName);
  bool ok = reader.Run();
  headerFile.Close();
  return ok;
}

void ReadTagString(uint16_t tag, PString& text) {
  text.clear();
  TiffTagEntry e;
  if (!headerFile.IsOpen() || !FindTag(tag, e)) return;
  if (!headerFile.Seek(int64_t{e.value} + ImageDesc.BaseOffset)) return;
  uint8_t buffer[255];
  uint32_t got = headerFile.Read(buffer, sizeof buffer);
  for (uint32_t i = 0; i < got && buffer[i] != 0; ++i) text.push_back(static_cast<char>(buffer[i]));
}

void DefaultGrayCurve() {
  auto& d = ImageDesc;
  const int max = std::min<int>(d.MaxSampleValue, 255);
  for (int i = 0; i <= max; ++i) {
    int v = d.Photometric == 1 ? i : max - i;
    double density = v != 0 ? std::log10(static_cast<double>(max) / v) : std::log10(256.0);
    d.GrayCurve[i] = static_cast<int16_t>(std::lround(d.GrayResponseDivisor * density));
  }
}

void BuildGrayPalette() {
  auto& d = ImageDesc;
  const int max = std::min<int>(d.MaxSampleValue, 255);
  for (int i = 0; i <= max; ++i) {
    double density = static_cast<double>(d.GrayCurve[i]) / d.GrayResponseDivisor;
    long g = std::lround(255.0 / std::pow(10.0, density));
    // Rounding noise is snapped to the linear grey i. That grey exists only
    // for BlackIsZero: for WhiteIsZero the snap would swap the middle
    // entries of the ramp (127 and 128 of 8 bits).
    if (d.Photometric == 1 && std::labs(g - i) <= 1) g = i;
    uint8_t v = static_cast<uint8_t>(std::clamp<long>(g, 0, 255));
    store::Palette[i] = {v, v, v};
  }
}

bool StoreTiffRow(int channel, uint8_t* row, uint32_t length, int32_t rowNumber, int32_t plane) {
  const auto& d = ImageDesc;
  if (d.FillOrder == 2 && d.Compression == 1) ReverseBits(row, length);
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
  ImageReader reader(fileName, channel);
  bool ok = reader.Run();
  ImageDesc.StripOffsets = {};
  ImageDesc.StripByteCounts = {};
  return ok;
}

}  // namespace formats
