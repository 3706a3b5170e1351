/*
 * Writes the picture described by ImageDesc as a PCX file. WritePcx picks a plane layout, opens
 * the output and hands both to a Writer, which emits the 128-byte header, then the rows in order,
 * each split into planes and run-length coded, and last a palette for 8-bit images. A failing step
 * returns false up to WritePcx, which makes sure there is an error text and discards the output;
 * the file is committed only after the whole run succeeded.
 */
#include "formats/pcx_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "formats/buffered_file.h"
#include "formats/codec_support.h"
#include "formats/pcx_codec.h"
#include "formats/written_palette.h"
#include "machine/cp437.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/services.h"

namespace formats {
namespace {

using codec_text::kDepthUnsupported;
using store::ImageDesc;
using store::LastErrorText;

constexpr uint32_t kBufferBytes = 16384;
constexpr uint32_t kOutputBytes = 8192;

// How the image's rows become plane lines.
struct PcxLayout {
  uint8_t bitsPerPlane = 0;
  uint8_t planes = 0;
  // Length of one plane's line before packing, not of the whole row.
  uint16_t bytesPerLine = 0;
};

// Fills the layout from sample size and count, or returns false for a depth or size the format
// can't hold. Sixteen colours become four 1-bit planes, so their line length is counted at one bit
// a pixel.
bool ChooseLayout(PcxLayout& l) {
  const auto& d = ImageDesc;
  const int depth = d.BitsPerSample * d.SamplesPerPixel;
  if (d.SamplesPerPixel == 3 && d.BitsPerSample == 8) {
    l = {8, 3, 0};
  } else if (d.SamplesPerPixel == 1 && d.BitsPerSample == 4) {
    l = {1, 4, 0};
  } else if (d.SamplesPerPixel == 1 && (depth == 1 || depth == 2 || depth == 8)) {
    l = {static_cast<uint8_t>(depth), 1, 0};
  } else {
    return false;
  }
  // Rounds up to whole bytes: 10 pixels at 1 bit give (10 + 7) / 8 = 2. The 64-bit product can't
  // overflow, although Width is only checked afterwards.
  const int64_t bytes = (int64_t{d.Width} * l.bitsPerPlane + 7) / 8;
  if (d.Width <= 0 || d.Height <= 0 || d.Width > 65535 || d.Height > 65535 || bytes > 65535)
    return false;
  l.bytesPerLine = static_cast<uint16_t>(bytes);
  return true;
}

// Low byte first, whatever the host's order: 300 is stored as 44, 1.
void PutWord(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

int32_t Dpi(int32_t num, int32_t den) { return num > 0 && den > 0 ? num / den : 96; }

std::array<uint8_t, 128> Header(const PcxLayout& l) {
  const auto& d = ImageDesc;
  std::array<uint8_t, 128> h{};
  h[0] = 10;
  h[1] = l.planes == 4 ? 2 : 5;
  h[2] = 1;
  h[3] = l.bitsPerPlane;
  // The window's corners are inclusive and its origin stays 0, so a width of 640 is stored as 639.
  PutWord(&h[8], d.Width - 1);
  PutWord(&h[10], d.Height - 1);
  PutWord(&h[12], Dpi(d.XResNum, d.XResDen));
  PutWord(&h[14], Dpi(d.YResNum, d.YResDen));
  for (int i = 0; i < 16; ++i) {
    // Readers take a 1-bit file's colours from here: 0 is black, 1 white,
    // as the rows are written.
    const store::Rgb c = d.BitsPerSample == 1 && d.SamplesPerPixel == 1
                             ? (i == 0 ? store::Rgb{} : store::Rgb{255, 255, 255})
                             : WrittenColour(i);
    h[16 + 3 * i] = c.r;
    h[17 + 3 * i] = c.g;
    h[18 + 3 * i] = c.b;
  }
  h[65] = l.planes;
  PutWord(&h[66], l.bytesPerLine);
  // Palette kind: 2 marks grey images of more than one bit, 1 everything else.
  PutWord(&h[68], d.Photometric > 1 || d.BitsPerSample < 2 ? 1 : 2);
  return h;
}

// The bit of plane p of the two pixels in a byte, high nibble first.
constexpr std::array<std::array<uint8_t, 256>, 4> kPlaneBits = [] {
  std::array<std::array<uint8_t, 256>, 4> t{};
  // For v = 0x21, plane 0 gives 1 (only the right pixel has bit 0) and plane 1 gives 2 (only the
  // left has bit 1).
  for (int p = 0; p < 4; ++p)
    for (int v = 0; v < 256; ++v)
      t[p][v] = static_cast<uint8_t>(((v >> (4 + p)) & 1) << 1 | ((v >> p) & 1));
  return t;
}();

// One plane of a 4-bit row: eight pixels (four row bytes) to a byte.
void GatherPlane(const uint8_t* row, uint32_t bytesPerLine, int plane, uint8_t* line) {
  const auto& bits = kPlaneBits[plane];
  // Reads 4 * bytesPerLine bytes, which can pass the row's end: 9 pixels fill 5 bytes, but two
  // line bytes take 8. The caller's buffer must have that room.
  for (uint32_t j = 0; j < bytesPerLine; ++j) {
    const uint8_t* four = row + 4 * j;
    line[j] = static_cast<uint8_t>(bits[four[0]] << 6 | bits[four[1]] << 4 | bits[four[2]] << 2 |
                                   bits[four[3]]);
  }
}

class Writer {
 public:
  Writer(BufferedFile& file, int channel, const PcxLayout& l)
      : file_(file), channel_(store::Channels[channel]), l_(l) {}
  bool Run();

 private:
  // LastErrorText := the file's DOS error, a full disk when it has none.
  bool WriteFailed() {
    if (!file_.ErrorText()) store::DosErrorText(kDosWriteFault);
    return false;
  }
  // Each line is coded by itself, so no run crosses from one plane or row into the next.
  bool Line(const uint8_t* line) {
    const uint32_t n = PcxEncodeLine(line, l_.bytesPerLine, packed_.Data());
    return file_.BufferedWrite(packed_.Data(), n);
  }

  BufferedFile& file_;
  store::ExchangeChannel& channel_;
  PcxLayout l_;
  HeapBuffer row_, line_, packed_;
};

bool Writer::Run() {
  const auto& d = ImageDesc;
  const uint32_t rowBytes = static_cast<uint32_t>(d.BytesPerRow);
  // A 4-bit row is gathered four bytes at a time: room for the last group.
  const uint32_t rowRoom = std::max(kBufferBytes, rowBytes + 4);
  if (!row_.Take(rowRoom) || !line_.Take(std::max<uint32_t>(kBufferBytes, l_.bytesPerLine)) ||
      !packed_.Take(PcxEncodeBound(l_.bytesPerLine))) {
    return false;
  }
  const std::array<uint8_t, 128> header = Header(l_);
  if (!file_.BufferedWrite(header.data(), header.size())) return WriteFailed();
  // Photometric 0 stores white as 0, while the header's palette makes 0 black; such rows are
  // flipped before coding.
  const bool invert = d.Photometric == 0 && d.BitsPerSample == 1 && d.SamplesPerPixel == 1;
  uint8_t* row = row_.Data();
  uint8_t* line = line_.Data();
  // Row reads fill only rowBytes, so the spare bytes behind them stay zero and the last group of a
  // 4-bit row gathers zeros there.
  std::memset(row, 0, rowRoom);
  channel_.ChannelSeek(store::ImageStart);
  for (int32_t r = 0; r < d.Height; ++r) {
    store::ProgressHook(r, d.Height - 1);
    uint32_t got = 0;
    channel_.ChannelRead(row, rowBytes, got);
    // A short read ends the save; otherwise the rest of the buffer would still hold the previous
    // row.
    if (got != rowBytes) {
      store::DosErrorText(kDosReadError);
      return false;
    }
    if (invert) {
      for (uint32_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(~row[i]);
    }
    bool ok = true;
    if (l_.planes == 1) {
      ok = Line(row);
    } else if (l_.planes == 4) {
      // Plane 0, the lowest bit of the colour index, comes first in each row.
      for (int p = 0; ok && p < 4; ++p) {
        GatherPlane(row, l_.bytesPerLine, p, line);
        ok = Line(line);
      }
    } else {
      // Interleaved pixels are split into a full line of each component: for c = 1, pixel 2 comes
      // from row[7].
      for (int c = 0; ok && c < 3; ++c) {
        for (int32_t x = 0; x < d.Width; ++x) line[x] = row[3 * x + c];
        ok = Line(line);
      }
    }
    if (!ok) return WriteFailed();
  }
  // The palette is a marker byte 12 and 256 triples, 1 + 768 = 769 bytes. Readers look for it at
  // that distance from the end of the file, so nothing may be written after it.
  if (l_.planes == 1 && l_.bitsPerPlane == 8) {
    uint8_t tail[769];
    tail[0] = 12;
    for (int i = 0; i < 256; ++i) {
      const store::Rgb c = WrittenColour(i);
      tail[1 + 3 * i] = c.r;
      tail[2 + 3 * i] = c.g;
      tail[3 + 3 * i] = c.b;
    }
    if (!file_.BufferedWrite(tail, sizeof tail)) return WriteFailed();
  }
  return true;
}

}  // namespace

bool WritePcx(const store::PString& fileName, int channel) {
  LastErrorText.clear();
  PcxLayout layout;
  // The channel is checked here because Writer's constructor indexes Channels with it unchecked.
  if (channel < 0 || channel >= store::kChannelCount || !ChooseLayout(layout)) {
    LastErrorText = kDepthUnsupported.Str();
    return false;
  }
  BufferedFile file;
  file.BufferedAssign(fileName, kOutputBytes);
  bool ok = file.BufferedRewrite();
  if (ok) {
    Writer writer(file, channel, layout);
    ok = writer.Run() && file.BufferedCommit();
  }
  if (!ok) {
    // Covers failures that left no text; a message set earlier, such as the read error, is kept.
    if (LastErrorText.empty() && !file.ErrorText()) store::DosErrorText(kDosWriteFault);
    file.BufferedDiscard();
  }
  return ok;
}

}  // namespace formats
