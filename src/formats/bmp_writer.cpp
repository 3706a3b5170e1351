/*
 * Builds the headers and colour table in memory, then copies pixel rows from the exchange channel
 * to a BufferedFile, last row first. WriteBmp checks depth and dimensions before it takes buffers
 * or creates the file, because the size arithmetic relies on them. Rows of 24 bits pass through a
 * second buffer that reverses their colour order. Once the file object is set up, failures leave
 * through one exit that settles the error text and discards the output.
 */
#include "formats/bmp_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "formats/buffered_file.h"
#include "formats/codec_support.h"
#include "formats/rgb_order.h"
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

constexpr uint32_t kHeadersBytes = 54;

void PutWord(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLong(std::vector<uint8_t>& out, uint32_t v) {
  PutWord(out, v & 0xFFFF);
  PutWord(out, v >> 16);
}

// The headers and the colour table.
std::vector<uint8_t> Headers(uint32_t bits, uint32_t stride) {
  const auto& d = ImageDesc;
  // Four bytes for each of 2^bits colours make 8, 64 or 1024 bytes. With 8 bits the pixels
  // therefore start at 1024 + 54 = 1078.
  const uint32_t table = bits == 24 ? 0 : 4u << bits;
  std::vector<uint8_t> h;
  h.reserve(kHeadersBytes + table);
  PutWord(h, 19778);
  PutLong(h, table + stride * static_cast<uint32_t>(d.Height) + kHeadersBytes);
  PutLong(h, 0);
  PutLong(h, table + kHeadersBytes);
  PutLong(h, 40);
  PutLong(h, static_cast<uint32_t>(d.Width));
  PutLong(h, static_cast<uint32_t>(d.Height));
  PutWord(h, 1);
  PutWord(h, bits);
  PutLong(h, 0);
  PutLong(h, 0);
  PutLong(h, static_cast<uint32_t>(PixelsPerMetre(d.XResNum, d.XResDen)));
  PutLong(h, static_cast<uint32_t>(PixelsPerMetre(d.YResNum, d.YResDen)));
  PutLong(h, 0);
  PutLong(h, 0);
  for (uint32_t i = 0; i < table / 4; ++i) {
    const store::Rgb c = WrittenColour(static_cast<int>(i));
    h.insert(h.end(), {c.b, c.g, c.r, 0});
  }
  return h;
}

}  // namespace

int32_t PixelsPerMetre(int32_t num, int32_t den) {
  // Without a usable resolution 96 per inch is assumed: 3779.53, rounded to 3780. The inner call
  // has positive arguments, so the recursion ends there.
  if (num <= 0 || den <= 0) return PixelsPerMetre(96, 1);
  return static_cast<int32_t>(std::lround(num * 10000.0 / 254.0 / den));
}

bool WriteBmp(const store::PString& fileName, int channel) {
  const auto& d = ImageDesc;
  LastErrorText.clear();
  const uint32_t bits = uint32_t{d.BitsPerSample} * d.SamplesPerPixel;
  const bool rgb = d.SamplesPerPixel == 3 && d.BitsPerSample == 8;
  if ((bits != 1 && bits != 4 && bits != 8 && !rgb) || (bits != 24 && d.SamplesPerPixel != 1) ||
      channel < 0 || channel >= store::kChannelCount || d.Width <= 0 || d.Height <= 0 ||
      d.BytesPerRow <= 0) {
    LastErrorText = kDepthUnsupported.Str();
    return false;
  }
  const uint32_t rowBytes = static_cast<uint32_t>(d.BytesPerRow);
  // Rows fill whole 32-bit units. Five pixels of 24 bits are 120 bits; (120 + 31) / 32 gives 4
  // units, so 16 bytes hold 15 of pixels and 1 of padding.
  const uint32_t stride = (static_cast<uint32_t>(d.Width) * bits + 31) / 32 * 4;
  // The row as read, and as written (blue first for 24 bits) with its pad
  // bytes 0.
  HeapBuffer row, bgrRow;
  // A row is read with rowBytes but written with stride, and either may be the longer.
  if (!row.Take(std::max(stride, rowBytes)) || (rgb && !bgrRow.Take(stride))) return false;
  std::memset(row.Data(), 0, std::max(stride, rowBytes));
  if (rgb) std::memset(bgrRow.Data(), 0, stride);
  BufferedFile file;
  file.BufferedAssign(fileName, BufferedFile::kDefaultBufferBytes);
  auto fail = [&file]() {
    // A text that is already set, such as that of a failed channel read, is kept. Otherwise the
    // file's own error supplies it, and the write fault serves when the file has none.
    if (LastErrorText.empty() && !file.ErrorText()) store::DosErrorText(kDosWriteFault);
    file.BufferedDiscard();
    return false;
  };
  if (!file.BufferedRewrite()) return fail();
  const std::vector<uint8_t> headers = Headers(bits, stride);
  if (!file.BufferedWrite(headers.data(), static_cast<uint32_t>(headers.size()))) return fail();
  store::ExchangeChannel& ch = store::Channels[static_cast<size_t>(channel)];
  uint8_t* r = row.Data();
  for (int32_t n = d.Height - 1; n >= 0; --n) {
    ch.ChannelSeek(store::ImageStart + n * d.BytesPerRow);
    uint32_t got = 0;
    ch.ChannelRead(r, rowBytes, got);
    if (got != rowBytes) {
      store::DosErrorText(kDosReadError);
      return fail();
    }
    if (rgb) SwapRedBlue(r, bgrRow.Data(), static_cast<uint32_t>(d.Width));
    if (!file.BufferedWrite(rgb ? bgrRow.Data() : r, stride)) return fail();
    store::ProgressHook(d.Height - n, d.Height);
  }
  // A failed commit has already closed the file and released its buffer, so the discard in fail()
  // does nothing more; the error number is still there for the text.
  if (!file.BufferedCommit()) return fail();
  return true;
}

}  // namespace formats
