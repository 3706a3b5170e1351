/*
 * Saves the image in one pass: WriteTiff checks the request, then WriteImage writes the header,
 * the coded rows and last the directory, whose position is only known then and is patched into the
 * header. ImageDesc is both input and scratch space: the byte order, strip layout and Tags are
 * changed in it on the way, and a copy taken at the start brings it back after a failure. SetTag
 * keeps Tags sorted, and the directory is written straight from that table. The first error text
 * set in LastErrorText is the one the caller sees.
 */
#include "formats/tiff_writer.h"

#include <algorithm>
#include <set>
#include <vector>

#include "formats/buffered_file.h"
#include "formats/ccitt_tiff.h"
#include "formats/lzw.h"
#include "formats/packbits_encode.h"
#include "formats/tiff_tags.h"
#include "machine/cp437.h"
#include "store/channels.h"
#include "store/hooks.h"

namespace formats {

namespace {

using store::ImageDesc;
using store::LastErrorText;

constexpr uint16_t kTagNewSubfileType = 254;

constexpr auto kNoMemory = "Nicht genügend Speicher"_cp437;
constexpr auto kLzwFailed = "Fehler während LZW-Kompression"_cp437;
constexpr auto kUnsupported = "Kompressionsart nicht unterstützt."_cp437;
constexpr auto kHeaderFailed = "Fehler beim Schreiben des Dateikopfes"_cp437;
constexpr auto kRowRead = "Fehler beim Auslagern/Schreiben der Daten!"_cp437;

// Covers 2, 3 and 4, the codings that go through WriteCcittData instead of WriteStrips and are
// accepted for bilevel images only.
bool IsFax(uint16_t compression) { return compression >= 2 && compression <= 4; }

// The file being written and the writer's error word.
class TiffOutput {
 public:
  explicit TiffOutput(BufferedFile& file) : file_(file) {}

  void Byte(uint8_t b) { Put(&b, 1); }
  void Word(uint16_t v) {
    const uint8_t b[2] = {Low(v), High(v)};
    const uint8_t m[2] = {High(v), Low(v)};
    Put(ImageDesc.MotorolaOrder ? m : b, 2);
  }
  // Word already orders the bytes within each half, so only the order of the halves is chosen
  // here: 0x12345678 becomes 12 34 56 78 in Motorola order and 78 56 34 12 in Intel order.
  void Long(uint32_t v) {
    if (ImageDesc.MotorolaOrder) {
      Word(static_cast<uint16_t>(v >> 16));
      Word(static_cast<uint16_t>(v));
    } else {
      Word(static_cast<uint16_t>(v));
      Word(static_cast<uint16_t>(v >> 16));
    }
  }
  // A failed write sets error_ for good, so callers can write a run of values and ask Failed()
  // once at its end.
  void Put(const void* data, uint32_t count) {
    if (!file_.BufferedWrite(data, count)) error_ = true;
  }
  uint32_t Pos() const { return static_cast<uint32_t>(file_.BufferedPos()); }
  bool Failed() const { return error_ || file_.Error() != 0; }

 private:
  static uint8_t Low(uint16_t v) { return static_cast<uint8_t>(v); }
  static uint8_t High(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
  BufferedFile& file_;
  bool error_ = false;
};

// Takes exactly 8 bytes: two for the order, two for the number 42, four for the offset.
// WriteDirectory seeks to byte 4 and the fax strip is entered at offset 8 on the strength of this
// layout.
void WriteHeader(TiffOutput& out) {
  const uint8_t order = ImageDesc.MotorolaOrder ? 'M' : 'I';
  out.Byte(order);
  out.Byte(order);
  out.Word(42);
  out.Long(0);  // the directory offset, filled in at the end
}

// A text tag at the current position: the text, a zero byte, a blank to an
// even length. Texts shorter than four characters get a longer count so that
// every reader finds them at the offset.
void WriteText(TiffOutput& out, uint16_t tag, const store::PString& text) {
  // Removing first means that a text that is now empty leaves no old entry behind.
  RemoveTag(tag);
  if (text.empty()) return;
  const std::string bytes = text.substr(0, 255);
  uint32_t count = static_cast<uint32_t>(bytes.size()) + 1;
  // The position is recorded before the text is written. "ab" is entered with count 5 and stored
  // as a, b and three zero bytes, then a blank to make six.
  SetTag(tag, kTypeAscii, std::max<uint32_t>(count, 5), out.Pos());
  out.Put(bytes.data(), static_cast<uint32_t>(bytes.size()));
  out.Byte(0);
  for (; count < 5; ++count) out.Byte(0);
  if (count % 2) out.Byte(' ');
}

// A table of LONG values: inline when there is one, else at the position.
void WriteLongs(TiffOutput& out, uint16_t tag, const std::vector<uint32_t>& values) {
  // A single LONG fills the value field itself; an offset there would be taken for the value.
  if (values.size() == 1) {
    SetTag(tag, kTypeLong, 1, values[0]);
    return;
  }
  SetTag(tag, kTypeLong, static_cast<uint32_t>(values.size()), out.Pos());
  for (uint32_t v : values) out.Long(v);
}

void WriteRational(TiffOutput& out, uint16_t tag, int32_t num, int32_t den) {
  // A resolution without a usable fraction becomes 96/1, read as 96 per inch because the directory
  // sets the resolution unit to 2.
  if (num <= 0 || den <= 0) {
    num = 96;
    den = 1;
  }
  SetTag(tag, kTypeRational, 1, out.Pos());
  out.Long(static_cast<uint32_t>(num));
  out.Long(static_cast<uint32_t>(den));
}

// The value field of an entry as it stands in the file: values that fit are
// normalised with the first value in the lowest bits.
void WriteEntryValue(TiffOutput& out, const store::TiffTagEntry& e) {
  const bool inline4 = !TiffValuesAtOffset(e) && e.type != kTypeAscii;
  // In Intel order Long puts the lowest bits first, which is already where the first value
  // belongs. In Motorola order a lone SHORT 8 must come out as 00 08 00 00; Long would give 00 00
  // 00 08 and a reader would find 0.
  if (!ImageDesc.MotorolaOrder || !inline4 || e.type == kTypeLong) {
    out.Long(e.value);
  } else if (e.type == kTypeShort) {
    out.Word(static_cast<uint16_t>(e.value));
    out.Word(static_cast<uint16_t>(e.value >> 16));
  } else {
    for (int i = 0; i < 4; ++i) out.Byte(static_cast<uint8_t>(e.value >> (8 * i)));
  }
}

// Writes the arrays and texts, then the directory, then its offset at byte
// 4. The entries written by this save are listed so that carried-over
// entries whose values lay in the source file can be dropped.
bool WriteDirectory(BufferedFile& file, TiffOutput& out, const std::vector<uint32_t>& offsets,
                    const std::vector<uint32_t>& counts) {
  auto& d = ImageDesc;
  // Room first: only kept tags may stay.
  for (int i = d.TagCount - 1; i >= 0; --i) {
    // The walk runs from the last entry down because RemoveTag closes gaps by moving later
    // entries, which have been checked by then.
    if (!IsKeptTag(d.Tags[static_cast<size_t>(i)].tag))
      RemoveTag(d.Tags[static_cast<size_t>(i)].tag);
  }
  std::set<uint16_t> written;
  auto set = [&written](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    SetTag(tag, type, count, value);
    written.insert(tag);
  };
  set(kTagNewSubfileType, kTypeLong, 1, 0);
  set(kTagImageWidth, kTypeLong, 1, static_cast<uint32_t>(d.Width));
  set(kTagImageLength, kTypeLong, 1, static_cast<uint32_t>(d.Height));
  set(kTagCompression, kTypeShort, 1, d.Compression);
  store::TiffTagEntry existing;
  // FindTag serves only as a test for presence here: an LZW image without differencing gets the
  // tag only if it had one before. In the other codings a leftover tag would make readers undo a
  // differencing that was not applied.
  if (d.Compression == 5 && (d.Predictor != 1 || FindTag(kTagPredictor, existing))) {
    set(kTagPredictor, kTypeShort, 1, d.Predictor);
  } else {
    RemoveTag(kTagPredictor);
  }
  set(kTagRowsPerStrip, kTypeLong, 1, static_cast<uint32_t>(d.RowsPerStrip));
  WriteLongs(out, kTagStripOffsets, offsets);
  WriteLongs(out, kTagStripByteCounts, counts);
  written.insert({kTagStripOffsets, kTagStripByteCounts});
  WriteRational(out, kTagXResolution, d.XResNum, d.XResDen);
  WriteRational(out, kTagYResolution, d.YResNum, d.YResDen);
  written.insert({kTagXResolution, kTagYResolution});
  set(kTagResolutionUnit, kTypeShort, 1, 2);
  set(kTagSamplesPerPixel, kTypeShort, 1, d.SamplesPerPixel);
  if (d.SamplesPerPixel == 1) {
    set(kTagBitsPerSample, kTypeShort, 1, d.BitsPerSample);
  } else {
    set(kTagBitsPerSample, kTypeShort, d.SamplesPerPixel, out.Pos());
    for (int s = 0; s < d.SamplesPerPixel; ++s) out.Word(d.BitsPerSample);
    if (d.SamplesPerPixel == 2) out.Word(0);  // four bytes would be inline
  }
  set(kTagPhotometric, kTypeShort, 1, d.Photometric);
  if (d.Photometric == 3) {
    // A 4-bit image with MaxSampleValue 15 gets 16 entries per colour, 48 SHORTs in all.
    const uint32_t entries = uint32_t{d.MaxSampleValue} + 1;
    set(kTagColorMap, kTypeShort, 3 * entries, out.Pos());
    // Each 8-bit value v becomes v * 257, so that readers scaling by 257 or
    // taking the high byte find v again.
    for (int c = 0; c < 3; ++c) {
      // The map holds all reds, then all greens, then all blues, not triples. Indexes above 255
      // repeat the last Palette colour.
      for (uint32_t i = 0; i < entries; ++i) {
        const store::Rgb& rgb = store::Palette[std::min<uint32_t>(i, 255)];
        const uint8_t v = c == 0 ? rgb.r : c == 1 ? rgb.g : rgb.b;
        out.Word(static_cast<uint16_t>(v * 257));
      }
    }
  } else {
    RemoveTag(kTagColorMap);
  }
  if (d.Photometric == 2) set(kTagPlanarConfig, kTypeShort, 1, d.PlanarConfig);
  WriteText(out, kTagSoftware, d.Software);
  if (d.Photometric <= 1 && FindTag(kTagGrayResponseCurve, existing)) {
    const uint32_t entries = uint32_t{d.MaxSampleValue} + 1;
    // Two SHORTs would fit into the value field, where an offset must not stand, so so short a
    // curve is dropped.
    if (entries <= 2) {
      RemoveTag(kTagGrayResponseCurve);
    } else {
      set(kTagGrayResponseCurve, kTypeShort, entries, out.Pos());
      for (uint32_t i = 0; i < entries && i < d.GrayCurve.size(); ++i) {
        out.Word(static_cast<uint16_t>(d.GrayCurve[i]));
      }
    }
  }
  WriteText(out, kTagArtist, d.Artist);
  WriteText(out, kTagImageDescription, d.Description);
  // Without this the texts just written would match the ASCII test below and be dropped again.
  written.insert({kTagSoftware, kTagArtist, kTagImageDescription});
  // Entries carried over from the source whose values lay in that file
  // cannot be copied: they go.
  for (int i = d.TagCount - 1; i >= 0; --i) {
    const store::TiffTagEntry& e = d.Tags[static_cast<size_t>(i)];
    // Values held in the entry itself, such as a single SHORT for the orientation, need nothing
    // from the source file and stay. RemoveTag shifts the table that e refers into, but gets the
    // tag by value, so its search is not disturbed.
    if (!written.count(e.tag) && (TiffValuesAtOffset(e) || e.type == kTypeAscii)) {
      RemoveTag(e.tag);
    }
  }
  if (out.Failed()) return false;

  const uint32_t directory = out.Pos();
  out.Word(d.TagCount);
  // TIFF wants the entries in ascending tag order, which the table has because SetTag inserts by
  // tag number.
  for (uint16_t i = 0; i < d.TagCount; ++i) {
    const store::TiffTagEntry& e = d.Tags[i];
    out.Word(e.tag);
    out.Word(e.type);
    out.Long(e.count);
    WriteEntryValue(out, e);
  }
  // A zero offset to the next directory ends the chain: the file holds one image.
  out.Long(0);
  // The seek leaves the end of the file, so patching the offset has to be the last write.
  if (out.Failed() || !file.BufferedSeek(4)) return false;
  out.Long(directory);
  return !out.Failed();
}

// A short read counts as a failure, since a partly filled row would otherwise be coded with old
// bytes in it.
bool ReadRow(store::ExchangeChannel& ch, uint8_t* row, uint32_t bytes) {
  uint32_t got = 0;
  ch.ChannelRead(row, bytes, got);
  if (got == bytes) return true;
  LastErrorText = kRowRead.Str();
  return false;
}

// The rows of every plane, none, Packbits or LZW coded; fills the strip
// tables.
bool WriteStrips(TiffOutput& out, store::ExchangeChannel& ch, uint32_t stripBytes,
                 std::vector<uint32_t>& offsets, std::vector<uint32_t>& counts) {
  auto& d = ImageDesc;
  const uint32_t rowBytes = static_cast<uint32_t>(d.BytesPerRow);
  const uint16_t c = d.Compression;
  // Only LZW splits a plane into several strips; the other codings here use one strip per plane.
  d.RowsPerStrip = c == 5 ? LzwRowsPerStrip(d.BytesPerRow, d.Height, stripBytes) : d.Height;
  // Rounds up so that a shorter last strip is counted: 100 rows at 30 per strip give 129 / 30 = 4.
  d.StripsPerPlane = (d.Height + d.RowsPerStrip - 1) / d.RowsPerStrip;
  const size_t strips = static_cast<size_t>(d.StripsPerPlane) * d.Planes;
  offsets.assign(strips, 0);
  counts.assign(strips, 0);
  std::vector<uint8_t> row(rowBytes);
  std::vector<uint8_t> strip(c == 5 ? static_cast<size_t>(d.RowsPerStrip) * rowBytes : 0);
  std::vector<uint8_t> packed(c == 32773 ? PackbitsBound(rowBytes) : 0);
  std::vector<uint8_t> lzwOut;
  const int32_t total = d.Height * d.Planes;
  for (int32_t p = 0; p < d.Planes; ++p) {
    for (int32_t r = 0; r < d.Height; ++r) {
      store::ProgressHook(r + d.Height * p, total - 1);
      // Strips are numbered plane by plane: with 4 strips per plane and 30 rows per strip, row 65
      // of plane 1 falls into strip 4 + 2 = 6.
      const size_t s = static_cast<size_t>(p) * d.StripsPerPlane + r / d.RowsPerStrip;
      const int32_t inStrip = r % d.RowsPerStrip;
      if (inStrip == 0) {
        offsets[s] = out.Pos();
        // This is the final count for uncompressed data, whose strip is the whole plane; the
        // packed codings overwrite it.
        counts[s] = static_cast<uint32_t>(d.RowsPerStrip) * rowBytes;
      }
      if (!ReadRow(ch, row.data(), rowBytes)) return false;
      if (c == 1) {
        out.Put(row.data(), rowBytes);
      } else if (c == 32773) {
        out.Put(packed.data(), PackbitsEncodeRow(row.data(), rowBytes, packed.data()));
        // Updated after each row, so after the last one it is the length of the whole strip.
        counts[s] = out.Pos() - offsets[s];
      } else {
        // The distance between samples of one colour is 3 for interleaved RGB (3 / 1) and 1 for
        // separate planes (3 / 3).
        if (d.Predictor == 2)
          ApplyHorizontalDifferencing(row.data(), d.Width,
                                      std::max(1, d.SamplesPerPixel / d.Planes));
        std::copy(row.begin(), row.end(),
                  strip.begin() + static_cast<ptrdiff_t>(inStrip) * rowBytes);
        // The second test closes a last strip that has fewer rows than the others.
        if (inStrip == d.RowsPerStrip - 1 || r == d.Height - 1) {
          const uint32_t h = static_cast<uint32_t>(inStrip + 1) * rowBytes;
          // On entry length is the room in lzwOut, afterwards the coded size. Codes of at most 12
          // bits need up to one and a half bytes per input byte, and the rest is spare: 8192 bytes
          // get 12300.
          uint32_t length = h + h / 2 + 2 * (h / 4096) + 8;
          lzwOut.resize(length);
          if (!LzwEncodeBuffer(strip.data(), lzwOut.data(), h, length)) {
            LastErrorText = kLzwFailed.Str();
            return false;
          }
          out.Put(lzwOut.data(), length);
          counts[s] = length;
        }
      }
      if (out.Failed()) return false;
    }
  }
  return true;
}

bool WriteImage(BufferedFile& file, int channel, uint16_t stripBytes) {
  auto& d = ImageDesc;
  TiffOutput out(file);
  store::ExchangeChannel& ch = store::Channels[static_cast<size_t>(channel)];
  std::vector<uint32_t> offsets, counts;
  WriteHeader(out);
  ch.ChannelSeek(store::ImageStart);
  if (IsFax(d.Compression)) {
    // WriteCcittData writes to the file directly and not through out, so a header error is checked
    // before it starts.
    if (out.Failed()) {
      LastErrorText = kHeaderFailed.Str();
      return false;
    }
    int32_t length = 0;
    if (!WriteCcittData(file, d.Compression, channel, d.Width, d.Height, d.BytesPerRow,
                        d.Photometric, length)) {
      return false;
    }
    d.RowsPerStrip = d.Height;
    d.StripsPerPlane = 1;
    offsets = {8};
    counts = {static_cast<uint32_t>(length)};
  } else {
    // Differencing is kept for 8-bit samples that are no palette indexes; resetting the field here
    // keeps the coder and the Predictor tag in agreement.
    if (d.Photometric == 3 || d.BitsPerSample != 8) d.Predictor = 1;
    if (!WriteStrips(out, ch, stripBytes, offsets, counts)) {
      if (LastErrorText.empty()) file.ErrorText();
      return false;
    }
  }
  // An even start here, with the even lengths written after it, puts the arrays and the directory
  // on the word boundaries TIFF asks for.
  if (out.Pos() % 2) out.Byte(0);
  // Fax data is labelled WhiteIsZero: the coder made 0 white.
  const uint16_t photometric = d.Photometric;
  if (IsFax(d.Compression)) d.Photometric = 0;
  const bool ok = WriteDirectory(file, out, offsets, counts);
  // The label is meant for the file alone; the image in memory keeps its own meaning of 0.
  d.Photometric = photometric;
  d.StripOffsets.clear();
  d.StripByteCounts.clear();
  return ok;
}

}  // namespace

bool IsKeptTag(uint16_t tag) {
  return std::find(std::begin(kKeptTags), std::end(kKeptTags), tag) != std::end(kKeptTags);
}

bool InsertTag(const store::TiffTagEntry& entry) {
  auto& d = ImageDesc;
  // Limits a TagCount beyond the table, so that the search and the shift stay inside it.
  const uint16_t count = std::min<uint16_t>(d.TagCount, store::ImageDescRecord::kMaxTags);
  uint16_t at = 0;
  while (at < count && d.Tags[at].tag < entry.tag) ++at;
  // Replacing needs no room and so works in a full table too.
  if (at < count && d.Tags[at].tag == entry.tag) {
    d.Tags[at] = entry;
    return true;
  }
  if (count >= store::ImageDescRecord::kMaxTags) return false;
  // Runs from the end down so that no entry is overwritten before it is moved: 257 put into 256,
  // 259 first moves 259 to slot 2, then takes slot 1.
  for (uint16_t i = count; i > at; --i) d.Tags[i] = d.Tags[i - 1];
  d.Tags[at] = entry;
  d.TagCount = count + 1;
  return true;
}

bool SetTag(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  return InsertTag({tag, type, count, value});
}

int32_t LzwRowsPerStrip(int32_t bytesPerRow, int32_t height, uint32_t stripBytes) {
  // The first test also keeps zero out of the division below. With 16384 strip bytes, rows of 1000
  // bytes give 16 rows per strip, or 10 if the image is only 10 high.
  if (bytesPerRow <= 0 || static_cast<uint32_t>(bytesPerRow) >= stripBytes) return 1;
  return std::max(
      1, std::min(static_cast<int32_t>(stripBytes / static_cast<uint32_t>(bytesPerRow)), height));
}

bool WriteTiff(const store::PString& fileName, int channel, uint16_t stripBytes, bool intelOrder) {
  auto& d = ImageDesc;
  const store::ImageDescRecord saved = d;
  auto fail = [&saved](BufferedFile& file) {
    // A text set deeper down is kept; only without one is the file asked, and the memory message
    // is the last resort.
    if (LastErrorText.empty() && !file.ErrorText()) LastErrorText = kNoMemory.Str();
    file.BufferedDiscard();
    ImageDesc = saved;
    return false;
  };
  LastErrorText.clear();
  const uint16_t c = d.Compression;
  const bool bilevel = d.BitsPerSample == 1 && d.SamplesPerPixel == 1 && d.Photometric <= 1;
  // Nothing has been changed or opened yet, so a refusal returns directly without fail. The
  // channel is checked because it later indexes Channels.
  if ((c != 1 && c != 5 && c != 32773 && !IsFax(c)) || (IsFax(c) && !bilevel) || channel < 0 ||
      channel >= store::kChannelCount || d.Width <= 0 || d.Height <= 0 || d.BytesPerRow <= 0 ||
      d.Planes <= 0) {
    LastErrorText = kUnsupported.Str();
    return false;
  }
  // Has to be set before the header, as TiffOutput looks it up for each number it writes.
  d.MotorolaOrder = !intelOrder;
  d.WriterError = 0;
  BufferedFile file;
  file.BufferedAssign(fileName, BufferedFile::kDefaultBufferBytes);
  if (!file.BufferedRewrite()) return fail(file);
  if (!WriteImage(file, channel, stripBytes == 0 ? 16384 : stripBytes)) return fail(file);
  if (!file.BufferedCommit()) return fail(file);
  return true;
}

}  // namespace formats
