/*
 * Feeds strips and image rows between an exchange channel and the fax codec. When decoding, the
 * same channel supplies the coded bytes and takes the finished rows, wrapped as a byte source and
 * a row sink that the decoder calls. When encoding, rows come from the channel and the codes go to
 * a buffered file. Decoding also depends on the shared image record, whose tags and strip fields
 * must already be filled in. Failures travel as false plus LastErrorText.
 */
#include "formats/ccitt_tiff.h"

#include <algorithm>
#include <vector>

#include "formats/ccitt_codec.h"
#include "machine/cp437.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"

namespace formats {

namespace {

constexpr uint16_t kTagStripByteCounts = 279;
constexpr uint16_t kTagT4Options = 292;
constexpr uint32_t kOneRowInputBytes = 512;
constexpr uint32_t kStripInputBytes = 8192;
constexpr int32_t kAbortPollRows = 32;
constexpr int32_t kEncodeAbortPollRows = 8;

constexpr auto kBadCoding = "Fehler in Datenkodierung."_cp437;
constexpr auto kExtension =
    "Bilddaten mit unbekannter (Extension-Mode?) oder fehlerhafter Kodierung."_cp437;
constexpr auto kRowRefused = "Fehler beim Auslagern/Schreiben der Daten!"_cp437;
constexpr auto kTooWide = "Bild ist zu breit"_cp437;
constexpr auto kUnsupported = "Kompressionsart nicht unterstützt."_cp437;
constexpr auto kDiskFull = "Schreibfehler - Disk voll?"_cp437;
constexpr auto kWriteError = "Schreibfehler"_cp437;

const store::TiffTagEntry* FindImageTag(uint16_t tag) {
  const auto& d = store::ImageDesc;
  // The cap keeps the search inside the Tags array even when TagCount is larger than the table.
  const int count = std::min<int>(d.TagCount, store::ImageDescRecord::kMaxTags);
  for (int i = 0; i < count; ++i) {
    if (d.Tags[static_cast<size_t>(i)].tag == tag) return &d.Tags[static_cast<size_t>(i)];
  }
  return nullptr;
}

// The strip's bytes through ChannelRead, no more than its byte count.
class ChannelStripSource : public ByteSource {
 public:
  ChannelStripSource(store::ExchangeChannel& channel, int64_t limit)
      : channel_(channel), left_(limit) {}
  uint32_t Read(uint8_t* buffer, uint32_t count) override {
    // With 100 bytes left, a request for 8192 is cut to 100, and the next one returns 0 without
    // touching the channel. The decoder thus sees the end of its strip and not the bytes of the
    // following one.
    if (left_ >= 0) count = static_cast<uint32_t>(std::min<int64_t>(count, left_));
    if (count == 0) return 0;
    uint32_t got = 0;
    channel_.ChannelRead(buffer, count, got);
    // Were got larger than count, left_ could drop below zero, which stands for "no limit".
    got = std::min(got, count);
    if (left_ >= 0) left_ -= got;
    return got;
  }

 private:
  store::ExchangeChannel& channel_;
  int64_t left_;  // negative: no limit
};

// Stores decoded rows one after the other; returning false from TakeRow stops the decoder.
class ChannelRowSink : public CcittRowSink {
 public:
  ChannelRowSink(store::ExchangeChannel& channel, uint32_t rowBytes, int32_t firstRow,
                 int32_t height)
      : channel_(channel), rowBytes_(rowBytes), firstRow_(firstRow), height_(height) {}
  bool TakeRow(const uint8_t* row, int32_t rowInStrip) override {
    uint32_t written = 0;
    channel_.ChannelWrite(row, rowBytes_, written);
    if (written != rowBytes_) {
      store::LastErrorText = kRowRefused.Str();
      return false;
    }
    // The row number counts within the strip, so firstRow_ turns it into an image row: row 3 of a
    // strip starting at 64 is reported as 67.
    store::ProgressHook(firstRow_ + rowInStrip, height_ - 1);
    // The row is already written when the poll happens, so an abort keeps it in the channel.
    if (rowInStrip % kAbortPollRows == 0 && store::AbortHook()) return false;
    return true;
  }

 private:
  store::ExchangeChannel& channel_;
  uint32_t rowBytes_;
  int32_t firstRow_;
  int32_t height_;
};

// The byte count of the strip that starts at firstRow, when the file has
// one; -1 otherwise.
int64_t StripByteLimit(int32_t firstRow) {
  const auto& d = store::ImageDesc;
  // Testing RowsPerStrip here also protects the division below from zero.
  if (!FindImageTag(kTagStripByteCounts) || d.RowsPerStrip <= 0) return -1;
  // With 64 rows per strip, firstRow 128 gives strip 2.
  const size_t strip = static_cast<size_t>(firstRow / d.RowsPerStrip);
  if (strip >= d.StripByteCounts.size()) return -1;
  return d.StripByteCounts[strip];
}

// The coded bytes into the buffered file.
class FileByteSink : public CcittByteSink {
 public:
  explicit FileByteSink(BufferedFile& file) : file_(file) {}
  bool Write(const uint8_t* bytes, uint32_t count) override {
    return file_.BufferedWrite(bytes, count);
  }

 private:
  BufferedFile& file_;
};

}  // namespace

bool DecodeCcittStrip(uint16_t compression, int32_t width, int32_t height, int32_t firstRow,
                      int32_t rows, int channel) {
  CcittParams params;
  params.width = width;
  if (!CcittCodingOf(compression, params.coding)) {
    store::LastErrorText = kUnsupported.Str();
    return false;
  }
  // Only this coding has a one- and a two-dimensional form to choose from; without the tag it is
  // read one-dimensionally.
  if (params.coding == CcittCoding::kGroup3) {
    const store::TiffTagEntry* options = FindImageTag(kTagT4Options);
    params.twoDimensional = options && (options->value & 1) != 0;
  }
  CcittDecoder decoder;
  // The channel number is checked before it indexes Channels. Zero rows are let through to the
  // decoder.
  if (rows < 0 || channel < 0 || channel >= store::kChannelCount || !decoder.Begin(params)) {
    store::LastErrorText = kBadCoding.Str();
    return false;
  }
  store::ExchangeChannel& ch = store::Channels[static_cast<size_t>(channel)];
  ChannelStripSource source(ch, StripByteLimit(firstRow));
  ChannelRowSink sink(ch, static_cast<uint32_t>((width + 7) / 8), firstRow, height);
  switch (
      decoder.DecodeStrip(source, rows, sink, rows == 1 ? kOneRowInputBytes : kStripInputBytes)) {
    case CcittStatus::kOk:
      return true;
    case CcittStatus::kBadData:
      store::LastErrorText = kBadCoding.Str();
      return false;
    case CcittStatus::kExtension:
      store::LastErrorText = kExtension.Str();
      return false;
    case CcittStatus::kStopped:
      return false;  // the sink or the abort hook set the text
  }
  return false;
}

bool WriteCcittData(BufferedFile& file, uint16_t compression, int channel, int32_t width,
                    int32_t height, int32_t bytesPerRow, uint16_t photometric,
                    int32_t& dataLength) {
  dataLength = 0;
  if (width > kCcittMaxWidth) {
    store::LastErrorText = kTooWide.Str();
    return false;
  }
  CcittEncodeParams params;
  params.width = width;
  params.invert = photometric == 1;
  if (!CcittCodingOf(compression, params.coding)) {
    store::LastErrorText = kUnsupported.Str();
    return false;
  }
  // The encoder reads (width + 7) / 8 bytes of each row, 216 for a width of 1728, so a shorter row
  // buffer would be overrun. Longer rows are accepted and their extra bytes ignored.
  if (bytesPerRow < (width + 7) / 8 || channel < 0 || channel >= store::kChannelCount) {
    store::LastErrorText = kUnsupported.Str();
    return false;
  }
  FileByteSink sink(file);
  CcittEncoder encoder;
  if (!encoder.Begin(params, sink)) {
    store::LastErrorText = kTooWide.Str();
    return false;
  }
  store::ExchangeChannel& ch = store::Channels[static_cast<size_t>(channel)];
  std::vector<uint8_t> row(static_cast<size_t>(bytesPerRow), 0);
  const int32_t start = file.BufferedPos();
  bool ok = true;
  for (int32_t r = 0; r < height; ++r) {
    store::ProgressHook(r, height - 1);
    uint32_t got = 0;
    // There is no seek here: rows are taken in sequence from wherever the caller has left the
    // channel.
    ch.ChannelRead(row.data(), static_cast<uint32_t>(bytesPerRow), got);
    if (got != static_cast<uint32_t>(bytesPerRow)) {
      store::LastErrorText = kRowRefused.Str();
      ok = false;
      break;
    }
    // The encoder collects its output in a buffer, so a failed write shows up at the row that
    // fills it, which may be well after the row whose codes are lost.
    if (!encoder.EncodeRow(row.data())) {
      store::LastErrorText = kDiskFull.Str();
      ok = false;
      break;
    }
    // Polls after rows 7, 15, 23 and so on. No text is set here, so whatever the hook left in
    // LastErrorText stays.
    if (r % kEncodeAbortPollRows == kEncodeAbortPollRows - 1 && store::AbortHook()) {
      ok = false;
      break;
    }
  }
  // The closing EOLs are written also after a failure, as the last bytes.
  const bool failedBefore = encoder.Failed();
  if (!encoder.Finish() && !failedBefore) {
    store::LastErrorText = kWriteError.Str();
    ok = false;
  }
  // Set after a failure or an abort too, and includes the closing codes.
  dataLength = file.BufferedPos() - start;
  return ok;
}

}  // namespace formats
