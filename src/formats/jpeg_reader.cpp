/*
 * Connects the decoder to a DOS file on one side and to the image description and an exchange
 * channel on the other. Reading the header leaves the file open and the decoder ready in one
 * shared state, so that reading the image of the same file can go straight on to the MCU rows.
 * Reading the image uses that state up, whether it succeeds or not, and failures end in Fail,
 * which releases everything and sets the error text.
 */
#include "formats/jpeg_reader.h"

#include "formats/byte_source.h"
#include "formats/jpeg_decoder.h"
#include "machine/cp437.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/line_store.h"

namespace formats {
namespace {

using store::ImageDesc;
using store::LastErrorText;

machine::DosServices& Dos() { return machine::Machine::Current().Dos(); }

// The open JPEG file as the decoder's byte source.
class DosFileSource : public ByteSource {
 public:
  // Closing first means that the source holds at most one handle when it is reused.
  bool Open(const store::PString& name) {
    Close();
    auto opened = Dos().Open(name, machine::kOpenRead);
    if (!opened.Ok()) return false;
    handle_ = opened.value;
    open_ = true;
    return true;
  }
  void Close() {
    if (open_) Dos().Close(handle_);
    open_ = false;
  }
  uint32_t Read(uint8_t* buffer, uint32_t count) override {
    if (!open_) return 0;
    auto r = Dos().Read(handle_, buffer, count);
    // A failed read looks like the end of the file to JpegInput, which then stays ended until its
    // next Start.
    return r.Ok() ? r.value : 0;
  }

 private:
  uint16_t handle_ = 0;
  bool open_ = false;
};

struct JpegState {
  JpegDecoder decoder;
  DosFileSource file;
  store::PString fileName;  // of the prepared decoder
};

JpegState& State() {
  static JpegState* state = new JpegState;  // lives to the end of the program
  return *state;
}

// Returns false in every case, so that callers can return its result directly. After an abort
// LastErrorText stays as it is.
bool Fail(JpegError e) {
  ReleaseJpeg();
  switch (e) {
    case JpegError::kNotJpeg:
      LastErrorText = "Keine JPEG Datei";
      break;
    case JpegError::kUnexpectedMarker:
    case JpegError::kBadCoding:
      LastErrorText = "Fehler in JPEG-Datei oder falsches Format";
      break;
    case JpegError::kReadError:
      LastErrorText = "Lesefehler";
      break;
    case JpegError::kNoMemory:
      LastErrorText = "Nicht genügend Speicher"_cp437.Str();
      break;
    case JpegError::kAborted:  // the abort hook has given its own text
    case JpegError::kNone:
      break;
  }
  return false;
}

void DescribeImage(const JpegDecoder& decoder) {
  auto& d = ImageDesc;
  const int components = decoder.Components();
  d.Width = decoder.Width();
  d.Height = decoder.Height();
  // Three components are described as RGB, not YCbCr, because Row already delivers converted
  // pixels.
  d.Photometric = components == 1 ? 1 : 2;
  d.Compression = 6;
  d.Predictor = 1;
  d.SamplesPerPixel = static_cast<uint16_t>(components);
  d.BitsPerSample = 8;
  d.Planes = 1;
  d.PlanarConfig = 1;
  d.BytesPerRow = d.Width * components;
  d.XResNum = d.YResNum = 96;
  d.XResDen = d.YResDen = 1;
  d.MaxSampleValue = 255;
  d.Artist.clear();
  d.Software.clear();
  d.Description.clear();
  if (components == 1) {
    // An identity ramp: sample 200 shows as {200, 200, 200}. For colour images the palette is not
    // touched here.
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<uint8_t>(i);
      store::Palette[i] = {v, v, v};
    }
    store::PaletteLast = 255;
  }
}

}  // namespace

bool JpegPrepared() { return State().decoder.Ready(); }

void ReleaseJpeg() {
  JpegState& s = State();
  // The decoder goes first, since its source must live until Release. Clearing the name as well
  // keeps the state from matching a later request.
  s.decoder.Release();
  s.file.Close();
  s.fileName.clear();
}

bool ReadJpegHeader(const store::PString& fileName) {
  // Returns before anything is reset, so a prepared decoder and the image description survive this
  // refusal.
  if (!store::Is386) {
    LastErrorText = "JPEG-Format wird erst ab 80386 unterstützt"_cp437.Str();
    return false;
  }
  store::ResetImageDesc();
  ReleaseJpeg();
  JpegState& s = State();
  if (!s.file.Open(fileName)) return Fail(JpegError::kReadError);
  const JpegError e = s.decoder.Start(s.file);
  if (e != JpegError::kNone) return Fail(e);
  // Set only after Start has succeeded, so the name belongs to a decoder that is ready.
  s.fileName = fileName;
  DescribeImage(s.decoder);
  return true;
}

bool ReadJpegImage(const store::PString& fileName, int channel) {
  JpegState& s = State();
  // The data part continues the header part of the same file; without one
  // (or after a release) the header is read again.
  if (!s.decoder.Ready() || s.fileName != fileName) {
    if (!ReadJpegHeader(fileName)) return false;
  }
  const store::ExchangeChannel& ch = store::Channels[channel];
  JpegDecoder& decoder = s.decoder;
  const int32_t height = decoder.Height();
  const uint32_t rowBytes = static_cast<uint32_t>(decoder.Width() * decoder.Components());
  store::ImageStart = ch.ChannelPos();
  JpegError e = JpegError::kNone;
  // `rows` counts across MCU rows and cuts off the last one: at height 50 with 16 rows each, the
  // fourth MCU row writes only 2.
  for (int32_t rows = 0; rows < height && e == JpegError::kNone;) {
    if (store::AbortHook()) {
      e = JpegError::kAborted;
      break;
    }
    e = decoder.DecodeMcuRow();
    for (int i = 0; i < decoder.RowsPerMcuRow() && rows < height && e == JpegError::kNone;
         ++i, ++rows) {
      store::ProgressHook(rows, height - 1);
      uint32_t written = 0;
      ch.ChannelWrite(decoder.Row(i), rowBytes, written);
      // A short write is taken as a full store and ends both loops through `e`.
      if (written != rowBytes) e = JpegError::kNoMemory;
    }
  }
  ReleaseJpeg();
  // Taken on failure too, so the range from ImageStart covers rows written before an error or
  // abort.
  store::ImageEnd = ch.ChannelPos();
  return e == JpegError::kNone || Fail(e);
}

}  // namespace formats
