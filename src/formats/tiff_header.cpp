// The header pass of the TIFF reader: where the TIFF data lies, which image
// of a multi-image file is read, what its directory says, and its strip
// tables. Every tag is checked for its type and count before its value is
// used; every offset is checked against the file.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <set>
#include <vector>

#include "formats/tiff_file.h"
#include "formats/tiff_reader.h"
#include "formats/tiff_reader_shared.h"
#include "formats/tiff_tags.h"
#include "store/hooks.h"
#include "store/keyboard.h"
#include "store/services.h"

namespace formats {

TiffReaderState TiffReader;

void ResetTiffReaderState() { TiffReader = TiffReaderState{}; }

namespace {

using namespace tiff_texts;
using store::ImageDesc;
using store::LastErrorText;
using store::PString;
using store::TiffTagEntry;

constexpr auto kTooManyTags = "Mehr als 64 TIFF-Tags werden nicht unterstützt!"_cp437;
constexpr auto kTooManyStrips = "Mehr als 16383 Streifen werden nicht unterstützt!"_cp437;
constexpr auto kTiled = "TIFF-Dateien mit Kacheln (Tiles) werden nicht unterstützt!"_cp437;
constexpr int32_t kMaxStrips = 16383;
constexpr uint32_t kMaxTextBytes = 255;

void ShowLine(std::string_view text) { store::ShowLineHook(text); }

bool IsIntegerType(uint16_t type) {
  return type == kTypeByte || type == kTypeShort || type == kTypeLong;
}

// A resolution as the descriptor's signed 32-bit fraction: as it is when
// both parts fit, else the nearest fraction with the largest denominator
// that lets the numerator fit too (values beyond the range become the
// largest).
void FitFraction(uint64_t num, uint64_t den, int32_t& outNum, int32_t& outDen) {
  constexpr uint64_t kMax = std::numeric_limits<int32_t>::max();
  if (num <= kMax && den <= kMax) {
    outNum = static_cast<int32_t>(num);
    outDen = static_cast<int32_t>(den);
    return;
  }
  const double value = static_cast<double>(num) / static_cast<double>(den);
  if (value >= static_cast<double>(kMax)) {
    outNum = static_cast<int32_t>(kMax);
    outDen = 1;
    return;
  }
  const double fit = value >= 1 ? std::floor(static_cast<double>(kMax) / value) : kMax;
  const uint64_t newDen =
      std::max<uint64_t>(1, std::min<uint64_t>(den, static_cast<uint64_t>(fit)));
  outNum = static_cast<int32_t>(std::min<double>(std::llround(value * newDen), kMax));
  outDen = static_cast<int32_t>(newDen);
}

// Colour samples a pixel of a photometric interpretation has; further
// samples are extra (alpha and the like) and are dropped.
uint16_t ColourSamples(uint16_t photometric, uint16_t samples) {
  switch (photometric) {
    case kPhotometricWhiteIsZero:
    case kPhotometricBlackIsZero:
    case kPhotometricPalette:
      return 1;
    case kPhotometricRgb:
      return 3;
    case kPhotometricCmyk:
      return 4;
    default:
      return samples;
  }
}

class HeaderReader {
 public:
  explicit HeaderReader(const PString& fileName) : fileName_(fileName) {
    TiffReader.headerFile = &file_;
  }
  ~HeaderReader() { TiffReader.headerFile = nullptr; }
  HeaderReader(const HeaderReader&) = delete;
  HeaderReader& operator=(const HeaderReader&) = delete;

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
  // A tag of the wrong type or count: "... Weiter" is asked once a header
  // pass; no makes the header bad. True when reading goes on.
  bool AcceptNonconforming() {
    if (!asked_) {
      asked_ = true;
      accepted_ = store::AskHook(PString(kNotConforming) + " Weiter");
      if (!accepted_) FormatError(kWrongFormat);
    }
    return accepted_;
  }

  bool LocateTiffData();
  bool ChooseImage();
  bool ReadDirectory(uint32_t offset, uint32_t& next);
  bool Interpret();
  bool ReadValues(const TiffTagEntry& e, uint32_t maxCount, std::vector<uint32_t>& values);
  bool Scalar(uint16_t tag, uint32_t absent, uint32_t& value);
  bool ReadResolution(uint16_t tag, uint64_t& num, uint64_t& den);
  bool ReadResolutions();
  bool ReadBitsPerSample();
  bool ReadGrey();
  bool ReadGrayCurve(const TiffTagEntry& e, bool& usable);
  bool ReadColorMap();
  bool ReadStripTables();
  bool ReadStripTable(const TiffTagEntry& e, uint32_t add, std::vector<uint32_t>& table);

  const PString& fileName_;
  TiffFile file_;
  bool bad_ = false;
  bool asked_ = false;
  bool accepted_ = false;
};

bool HeaderReader::Run() {
  store::ResetImageDesc();
  store::Palette = {};
  store::PaletteLast = 0;
  LastErrorText.clear();
  uint16_t dosError = 0;
  if (!file_.Open(fileName_, dosError)) {
    store::DosErrorText(static_cast<int16_t>(dosError));
    return false;
  }
  bool ok = LocateTiffData() && ChooseImage() && Interpret();
  TiffReader.headerFile = nullptr;
  file_.Close();
  return ok;
}

// Plain TIFF, the TIFF preview of a DOS EPS file or a TIFF behind an
// executable; then the byte order, the version word and the first IFD.
bool HeaderReader::LocateTiffData() {
  auto& d = ImageDesc;
  file_.motorola = false;
  const int64_t size = file_.Size();
  uint16_t w;
  if (!file_.ReadWord(w)) return ValueFailed();
  if (w == kSignatureEpsFirst) {
    uint16_t w2;
    if (!file_.ReadWord(w2)) return ValueFailed();
    if (w2 == kSignatureEpsSecond) {
      uint32_t base;
      if (!file_.Seek(20) || !file_.ReadLong(base) || !file_.Seek(base) || !file_.ReadWord(w)) {
        return ValueFailed();
      }
      d.BaseOffset = base;
    }
  } else if (w == kSignatureExe) {
    uint16_t n;
    if (!file_.Seek(size - 2) || !file_.ReadWord(n) || size - n - 2 < 0 ||
        !file_.Seek(size - n - 2) || !file_.ReadWord(w)) {
      return ValueFailed();
    }
    d.BaseOffset = static_cast<uint32_t>(size - n - 2);
  }
  d.MotorolaOrder = w != kSignatureIntel;
  file_.motorola = d.MotorolaOrder;
  const char order = static_cast<char>(w & 0xFF);
  const PString fileTypeLine = "Filetyp: " + PString(2, order);

  uint16_t version;
  if (!file_.ReadWord(version)) return ValueFailed();
  if (version != 42) {
    LastErrorText = fileName_ + " ist keine TIFF-Datei!";
    return false;
  }
  ShowLine(fileTypeLine + ", Version: 42");
  uint32_t first;
  if (!file_.ReadLong(first)) return ValueFailed();
  d.FirstIfdOffset = first + d.BaseOffset;
  return true;
}

// Follows the IFD chain while the user skips images. A chain that leads
// back to a directory already read or out of the file ends at the
// directory in hand.
bool HeaderReader::ChooseImage() {
  auto& d = ImageDesc;
  std::set<uint32_t> visited;
  uint32_t current = d.FirstIfdOffset;
  for (;;) {
    uint32_t next = 0;
    visited.insert(current);
    if (!ReadDirectory(current, next)) return false;
    d.CurrentIfdOffset = current;
    d.NextIfdOffset = 0;
    if (next == 0) return true;
    next += d.BaseOffset;
    if (visited.count(next) || next >= file_.Size()) return true;
    d.NextIfdOffset = next;
    ShowLine(fileName_ + " enthält mehrere Bilder."_cp437.Str());
    const bool skip = store::AskHook("Dieses Bild überspringen"_cp437);
    ShowLine("");
    if (!skip) return true;
    current = next;
  }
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

// The first values of an integer entry, from the entry itself or from its
// offset; false when they lie outside the file.
bool HeaderReader::ReadValues(const TiffTagEntry& e, uint32_t maxCount,
                              std::vector<uint32_t>& values) {
  values.clear();
  const uint32_t size = TiffTypeSize(e.type);
  const uint32_t n = std::min(e.count, maxCount);
  if (!IsIntegerType(e.type)) return false;
  if (!TiffValuesAtOffset(e)) {
    const uint32_t mask = size == 4 ? 0xFFFFFFFFu : (1u << (size * 8)) - 1;
    for (uint32_t i = 0; i < n; ++i) values.push_back((e.value >> (i * size * 8)) & mask);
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

// The value of a tag that holds one number; `absent` when the tag is
// missing or (after the question) unusable. False when the value cannot be
// read from the file.
bool HeaderReader::Scalar(uint16_t tag, uint32_t absent, uint32_t& value) {
  value = absent;
  TiffTagEntry e;
  if (!FindTag(tag, e)) return true;
  if (!IsIntegerType(e.type) || e.count == 0) {
    AcceptNonconforming();
    return true;
  }
  if (e.count != 1 && !AcceptNonconforming()) return true;
  std::vector<uint32_t> values;
  if (!ReadValues(e, 1, values) || values.empty()) return false;
  value = values[0];
  return true;
}

// A RATIONAL tag, unsigned; a zero denominator leaves the default.
bool HeaderReader::ReadResolution(uint16_t tag, uint64_t& num, uint64_t& den) {
  TiffTagEntry e;
  if (!FindTag(tag, e)) return true;
  if (e.type != kTypeRational || e.count == 0) {
    AcceptNonconforming();
    return true;
  }
  if (e.count != 1 && !AcceptNonconforming()) return true;
  uint32_t n, dd;
  if (!file_.Seek(e.value) || !file_.ReadLong(n) || !file_.ReadLong(dd)) return false;
  if (dd != 0) {
    num = n;
    den = dd;
  }
  return true;
}

bool HeaderReader::ReadResolutions() {
  auto& d = ImageDesc;
  uint64_t xNum = 96, xDen = 1, yNum = 96, yDen = 1;
  uint32_t unit;
  if (!ReadResolution(kTagXResolution, xNum, xDen) ||
      !ReadResolution(kTagYResolution, yNum, yDen) || !Scalar(kTagResolutionUnit, 2, unit)) {
    return false;
  }
  if (unit == 3) {  // centimetres: per inch
    xNum *= 100;
    xDen *= 254;
    yNum *= 100;
    yDen *= 254;
  }
  FitFraction(xNum, xDen, d.XResNum, d.XResDen);
  FitFraction(yNum, yDen, d.YResNum, d.YResDen);
  return true;
}

// BitsPerSample: one value, or one per sample of which only the first
// SamplesPerPixel are compared.
bool HeaderReader::ReadBitsPerSample() {
  auto& d = ImageDesc;
  d.BitsPerSample = 1;
  TiffTagEntry e;
  if (!FindTag(kTagBitsPerSample, e)) return true;
  if (!IsIntegerType(e.type) || e.count == 0) {
    AcceptNonconforming();
    return true;
  }
  if (e.count != TiffReader.fileSamples) AcceptNonconforming();
  std::vector<uint32_t> values;
  if (!ReadValues(e, TiffReader.fileSamples, values) || values.empty()) return false;
  d.BitsPerSample = static_cast<uint16_t>(std::min<uint32_t>(values[0], 0xFFFF));
  for (size_t i = 1; i < values.size(); ++i) {
    if (values[i] != values[0])
      FormatError("Unterschiedliche BitsPerSample nicht unterstützt!"_cp437);
  }
  return true;
}

bool HeaderReader::Interpret() {
  auto& d = ImageDesc;
  ReadTagString(kTagArtist, d.Artist);
  ReadTagString(kTagSoftware, d.Software);
  ReadTagString(kTagImageDescription, d.Description);

  TiffTagEntry e;
  if (FindTag(kTagTileWidth, e) || FindTag(kTagTileLength, e) || FindTag(kTagTileOffsets, e)) {
    LastErrorText = kTiled.Str();
    return false;
  }
  uint32_t width, height, compression, predictor, photometric, rowsPerStrip, samples;
  uint32_t planar, fillOrder;
  if (!Scalar(kTagImageWidth, 0, width) || !Scalar(kTagImageLength, 0, height)) {
    return ValueFailed();
  }
  d.Width = static_cast<int32_t>(width);
  d.Height = static_cast<int32_t>(height);
  if (d.Width <= 0 || d.Height <= 0) FormatError(kWrongFormat);
  if (!ReadResolutions() || !Scalar(kTagCompression, kCompressionNone, compression) ||
      !Scalar(kTagPredictor, 1, predictor) ||
      !Scalar(kTagPhotometric, kPhotometricBlackIsZero, photometric) ||
      !Scalar(kTagRowsPerStrip, 2147483647, rowsPerStrip) ||
      !Scalar(kTagSamplesPerPixel, 1, samples) || !Scalar(kTagPlanarConfig, 1, planar) ||
      !Scalar(kTagFillOrder, 1, fillOrder)) {
    return ValueFailed();
  }
  d.Compression = static_cast<uint16_t>(compression);
  d.Predictor = static_cast<uint16_t>(predictor);
  d.Photometric = static_cast<uint16_t>(photometric);
  int64_t rows = static_cast<int32_t>(rowsPerStrip);
  if (rows == 0) {
    FormatError(kWrongFormat);
    rows = 1;
  }
  if (rows > d.Height || rows < 0) rows = d.Height;
  d.RowsPerStrip = static_cast<int32_t>(std::max<int64_t>(rows, 1));
  d.StripsPerPlane =
      static_cast<int32_t>((int64_t{d.RowsPerStrip} + d.Height - 1) / d.RowsPerStrip);
  if (samples == 0 || samples > 0xFFFF) {
    FormatError(kWrongFormat);
    samples = 1;
  }
  TiffReader.fileSamples = static_cast<uint16_t>(samples);
  if (!ReadBitsPerSample()) return ValueFailed();

  // Extra samples are dropped while the rows are read, except for the four
  // 1-bit planes that make one 4-bit pixel.
  const bool fourBitPlanes = samples == 4 && d.BitsPerSample == 1;
  const uint16_t colour = ColourSamples(d.Photometric, static_cast<uint16_t>(samples));
  d.SamplesPerPixel =
      static_cast<uint16_t>(fourBitPlanes ? samples : std::min<uint32_t>(samples, colour));
  if (d.SamplesPerPixel < TiffReader.fileSamples) RemoveTag(kTagExtraSamples);

  const bool indexed = d.Photometric == kPhotometricPalette || d.Photometric <= 1;
  const uint32_t pixelBits =
      indexed ? uint32_t{d.BitsPerSample} * d.SamplesPerPixel : uint32_t{d.BitsPerSample};
  d.MaxSampleValue = static_cast<uint16_t>(pixelBits >= 16 ? 0xFFFF : (1u << pixelBits) - 1);
  d.PlanarConfig = static_cast<uint16_t>(planar);
  d.Planes = d.PlanarConfig == 2 && d.Photometric == kPhotometricRgb ? d.SamplesPerPixel : 1;
  d.FillOrder = static_cast<int16_t>(fillOrder);
  // The view loop brings an image stored turned or mirrored upright.
  uint32_t orientation;
  if (!Scalar(kTagOrientation, 1, orientation)) return ValueFailed();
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
    case kPhotometricWhiteIsZero:
    case kPhotometricBlackIsZero:
      if (!ReadGrey()) return ValueFailed();
      break;
    case kPhotometricRgb:
      break;
    case kPhotometricCmyk:
      // Only four 8-bit samples per pixel, interleaved, are converted.
      if (d.SamplesPerPixel != 4 || d.BitsPerSample != 8 || d.PlanarConfig != 1) {
        FormatError(kDepthUnsupported);
      }
      break;
    case kPhotometricPalette:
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

// Grey images: the response unit, the curve of the file or the default one,
// and the grey palette built from it.
bool HeaderReader::ReadGrey() {
  auto& d = ImageDesc;
  if (d.MaxSampleValue > 255) {
    FormatError(kDepthUnsupported);
    return true;
  }
  uint32_t unit;
  if (!Scalar(kTagGrayResponseUnit, 3, unit)) return false;
  if (unit < 1 || unit > 5) {
    FormatError(kWrongFormat);
    return true;
  }
  d.GrayResponseUnit = static_cast<int16_t>(unit);
  d.GrayResponseDivisor = static_cast<int32_t>(std::lround(std::pow(10.0, unit)));
  TiffTagEntry e;
  bool curve = false;
  if (FindTag(kTagGrayResponseCurve, e) && !ReadGrayCurve(e, curve)) return false;
  if (!curve) DefaultGrayCurve();
  BuildGrayPalette();
  store::PaletteLast = d.MaxSampleValue;
  if (curve) {
    ShowLine("Anpassungskurve für Graustufen gefunden."_cp437);
    d.Photometric = kPhotometricPalette;
  }
  return true;
}

// A curve is used only when it has one SHORT value per grey level and
// every value is a density the descriptor's signed curve can hold; any
// other curve is left aside for the default one.
bool HeaderReader::ReadGrayCurve(const TiffTagEntry& e, bool& usable) {
  const uint32_t levels = uint32_t{ImageDesc.MaxSampleValue} + 1;
  usable = false;
  if (e.type != kTypeShort || e.count != levels) return true;
  std::vector<uint32_t> values;
  if (!ReadValues(e, levels, values)) return false;
  if (std::any_of(values.begin(), values.end(), [](uint32_t v) { return v > 32767; })) return true;
  auto& curve = ImageDesc.GrayCurve;
  for (size_t i = 0; i < values.size(); ++i) curve[i] = static_cast<int16_t>(values[i]);
  usable = true;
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
  const uint32_t count = std::min(e.count, 3 * entries);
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
    const bool eightBit = std::all_of(v, v + entries, [](uint32_t x) { return x < 256; });
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t c = static_cast<uint8_t>(eightBit ? v[i] : v[i] >> 8);
      (run == 0 ? store::Palette[i].r : run == 1 ? store::Palette[i].g : store::Palette[i].b) = c;
    }
  }
  store::PaletteLast = static_cast<uint16_t>(entries - 1);
  return true;
}

bool HeaderReader::ReadStripTable(const TiffTagEntry& e, uint32_t add,
                                  std::vector<uint32_t>& table) {
  std::vector<uint32_t> values;
  if (!IsIntegerType(e.type) || !ReadValues(e, e.count, values)) {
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
    // Rows as the file stores them, extra samples included.
    const int64_t fileRow =
        d.Planes > 1 ? d.BytesPerRow
                     : (int64_t{d.Width} * TiffReader.fileSamples * d.BitsPerSample + 7) / 8;
    const int64_t bytes = int64_t{d.RowsPerStrip} * fileRow;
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

// The text at an ASCII entry's offset, when a terminated text of the
// entry's count lies there inside the file.
bool TextAtOffset(TiffFile& file, int64_t offset, uint32_t count, PString& text) {
  text.clear();
  if (count == 0 || offset + count > file.Size() || !file.Seek(offset)) return false;
  uint8_t buffer[kMaxTextBytes];
  const uint32_t got = file.Read(buffer, sizeof buffer);
  const uint32_t terminatedWithin = std::min(count, got);
  const uint8_t* end = std::find(buffer, buffer + got, 0);
  if (end - buffer >= terminatedWithin) return false;
  text.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(end - buffer));
  return true;
}

// The text an ASCII entry holds in its own four bytes (the first byte of
// the file is the lowest of the value as it was read): the characters up to
// a zero byte or the count. True when they form one whole text: every
// character printable and the zero byte at the end of the count.
bool EntryText(const TiffTagEntry& e, PString& text) {
  text.clear();
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) {
    const int shift = ImageDesc.MotorolaOrder ? 24 - 8 * i : 8 * i;
    bytes[i] = static_cast<uint8_t>(e.value >> shift);
  }
  bool printable = true;
  for (uint32_t i = 0; i < e.count && bytes[i] != 0; ++i) {
    printable = printable && bytes[i] >= 0x20;
    text.push_back(static_cast<char>(bytes[i]));
  }
  return printable && text.size() + 1 == e.count;
}

}  // namespace

bool ReadTiffHeader(const PString& fileName) {
  ResetTiffReaderState();
  HeaderReader reader(fileName);
  return reader.Run();
}

void ReadTagString(uint16_t tag, PString& text) {
  text.clear();
  TiffTagEntry e;
  TiffFile* file = TiffReader.headerFile;
  if (file == nullptr || !FindTag(tag, e)) return;
  const int64_t offset = int64_t{e.value} + ImageDesc.BaseOffset;
  if (e.count <= 4) {
    // Four bytes or fewer stand in the entry itself, as libtiff and Pillow
    // write them; some writers put even these at an offset. The entry wins
    // when it holds one whole text (printable characters, the zero byte
    // last), whatever the bytes at the offset it would name happen to be.
    PString inEntry;
    const bool whole = EntryText(e, inEntry);
    if (whole || !TextAtOffset(*file, offset, e.count, text)) text = inEntry;
    return;
  }
  if (TextAtOffset(*file, offset, e.count, text)) return;
  // A longer text runs from its offset to a zero byte, the end of the file
  // or 255 characters.
  if (!file->Seek(offset)) return;
  uint8_t buffer[kMaxTextBytes];
  const uint32_t got = file->Read(buffer, sizeof buffer);
  for (uint32_t i = 0; i < got && buffer[i] != 0; ++i) text.push_back(static_cast<char>(buffer[i]));
}

void DefaultGrayCurve() {
  auto& d = ImageDesc;
  const int max = std::min<int>(d.MaxSampleValue, 255);
  for (int i = 0; i <= max; ++i) {
    const int v = d.Photometric == kPhotometricBlackIsZero ? i : max - i;
    const double density = v != 0 ? std::log10(static_cast<double>(max) / v) : std::log10(256.0);
    // Unit 5 (a divisor of 100000) gives densities beyond the signed curve.
    const double value = std::min(d.GrayResponseDivisor * density, 32767.0);
    d.GrayCurve[i] = static_cast<int16_t>(std::lround(value));
  }
}

void BuildGrayPalette() {
  auto& d = ImageDesc;
  const int max = std::min<int>(d.MaxSampleValue, 255);
  const double divisor = d.GrayResponseDivisor > 0 ? d.GrayResponseDivisor : 1000.0;
  for (int i = 0; i <= max; ++i) {
    const double density = d.GrayCurve[i] / divisor;
    double grey = 255.0 / std::pow(10.0, density);
    // A negative density is brighter than white; NaN never arises from a
    // finite density, but is caught by the same test.
    if (!(grey <= 255.0)) grey = 255.0;
    long g = std::lround(grey);
    // Rounding noise is snapped to the linear grey i. That grey exists only
    // for BlackIsZero: for WhiteIsZero the snap would swap the middle
    // entries of the ramp (127 and 128 of 8 bits).
    if (d.Photometric == kPhotometricBlackIsZero && std::labs(g - i) <= 1) g = i;
    const uint8_t v = static_cast<uint8_t>(std::clamp<long>(g, 0, 255));
    store::Palette[i] = {v, v, v};
  }
}

}  // namespace formats
