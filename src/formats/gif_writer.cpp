/*
 * Writes the image described by ImageDesc and Palette as a GIF: screen descriptor, colour table,
 * image descriptor, coded pixels, trailer. WriteGif checks the ranges, builds the fixed parts in
 * memory and sends them through a BufferedFile. For the pixels it calls WriteGifImageData, where
 * GifLzwEncode is given two callbacks, one that fetches and unpacks a row from the channel and one
 * that writes coded bytes to the file. Failures come back as false, and the first text put in
 * LastErrorText is kept on the way out.
 */
#include "formats/gif_writer.h"

#include <array>
#include <vector>

#include "formats/lzw.h"
#include "machine/cp437.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/services.h"

namespace formats {
namespace {

using store::ImageDesc;
using store::LastErrorText;

constexpr auto kDepthUnsupported = "Farbtiefe wird nicht unterstützt"_cp437;
constexpr auto kRowRead = "Fehler beim Auslagern/Schreiben der Daten!"_cp437;
constexpr auto kNoMemory = "Nicht genügend Speicher"_cp437;
constexpr int16_t kDosWriteError = 101;

int Depth() { return ImageDesc.BitsPerSample * ImageDesc.SamplesPerPixel; }

// One packed row to one byte a pixel: pixels of 1, 2 and 4 bits sit in
// their bytes from the top bits down; wider ones take a byte each.
void UnpackRow(const uint8_t* packed, int32_t width, int depth, uint8_t* pixels) {
  const uint8_t mask = static_cast<uint8_t>((1u << depth) - 1);
  if (depth == 1 || depth == 2 || depth == 4) {
    const int perByte = 8 / depth;
    for (int32_t x = 0; x < width; ++x) {
      // With depth 2 and x = 5 the pixel is the second of byte 1: shift = 8 - 2 * 2 = 4, so bits 5
      // and 4 are taken.
      const int shift = 8 - depth * (1 + x % perByte);
      pixels[x] = static_cast<uint8_t>(packed[x / perByte] >> shift) & mask;
    }
    return;
  }
  // Depths 3, 5, 6, 7 and 8 come here; the mask keeps each index below the colour table's 1 <<
  // depth entries.
  for (int32_t x = 0; x < width; ++x) pixels[x] = packed[x] & mask;
}

}  // namespace

bool WriteGifImageData(uint8_t minimumCodeSize, int channel, BufferedFile& file) {
  const auto& d = ImageDesc;
  store::ExchangeChannel& ch = store::Channels[static_cast<size_t>(channel)];
  const int depth = Depth();
  std::vector<uint8_t> packed(static_cast<size_t>(d.BytesPerRow));
  bool rowMissing = false;
  // One seek serves the whole image. Each callback then reads the next BytesPerRow bytes, and the
  // row number feeds only the progress display.
  ch.ChannelSeek(store::ImageStart);
  const GifLzwError e = GifLzwEncode(
      minimumCodeSize, d.Width, d.Height,
      [&](int32_t row, uint8_t* pixels) {
        store::ProgressHook(row, d.Height - 1);
        uint32_t got = 0;
        ch.ChannelRead(packed.data(), static_cast<uint32_t>(packed.size()), got);
        // A short read counts as a missing row. The flag lets the code below tell this failure
        // from one of writing.
        if (got != packed.size()) {
          rowMissing = true;
          return false;
        }
        UnpackRow(packed.data(), d.Width, depth, pixels);
        return true;
      },
      [&file](const uint8_t* bytes, uint32_t count) { return file.BufferedWrite(bytes, count); });
  if (e == GifLzwError::kNone) return true;
  if (rowMissing) {
    LastErrorText = kRowRead.Str();
  } else if (!file.ErrorText()) {
    store::DosErrorText(kDosWriteError);
  }
  return false;
}

bool WriteGif(const store::PString& fileName, int channel) {
  const auto& d = ImageDesc;
  // Must be empty at the start: fail() takes any text found here as the cause and would keep an
  // old one.
  LastErrorText.clear();
  const int depth = Depth();
  if (depth < 1 || depth > 8) {
    LastErrorText = kDepthUnsupported.Str();
    return false;
  }
  // GIF stores width and height in two bytes each, hence the limit of 65535.
  if (channel < 0 || channel >= store::kChannelCount || d.Width <= 0 || d.Width > 65535 ||
      d.Height <= 0 || d.Height > 65535 || d.BytesPerRow <= 0) {
    LastErrorText = kDepthUnsupported.Str();
    return false;
  }
  BufferedFile file;
  file.BufferedAssign(fileName, BufferedFile::kDefaultBufferBytes);
  auto fail = [&file] {
    if (LastErrorText.empty() && !file.ErrorText()) LastErrorText = kNoMemory.Str();
    file.BufferedDiscard();
    return false;
  };
  if (!file.BufferedRewrite()) return fail();

  // GIF numbers are stored low byte first: a width of 640 (0x0280) becomes 0x80, 0x02.
  const auto lo = [](int32_t v) { return static_cast<uint8_t>(v & 0xFF); };
  const auto hi = [](int32_t v) { return static_cast<uint8_t>(v >> 8 & 0xFF); };
  // Holds depth - 1, as the flag byte wants it, where a table has 2 to the power of bits + 1
  // entries. Depth 8 gives 0x80 | 0x70 | 7 = 0xF7, with 0x80 announcing the global table.
  const uint8_t bits = static_cast<uint8_t>(depth - 1);
  const std::array<uint8_t, 13> screen = {'G',
                                          'I',
                                          'F',
                                          '8',
                                          '7',
                                          'a',
                                          lo(d.Width),
                                          hi(d.Width),
                                          lo(d.Height),
                                          hi(d.Height),
                                          static_cast<uint8_t>(0x80 | bits << 4 | bits),
                                          0,
                                          0};
  std::vector<uint8_t> table;
  for (int i = 0; i < (1 << depth); ++i) {
    const store::Rgb& c = store::Palette[static_cast<size_t>(i)];
    table.insert(table.end(), {c.r, c.g, c.b});
  }
  // GIF asks for a minimum code size of 2 even for two-colour images.
  const uint8_t minimumCodeSize = static_cast<uint8_t>(depth == 1 ? 2 : depth);
  const std::array<uint8_t, 11> descriptor = {
      0x2C, 0, 0, 0, 0, lo(d.Width), hi(d.Width), lo(d.Height), hi(d.Height), 0, minimumCodeSize};
  const uint8_t trailer = 0x3B;
  // The parts are chained in file order, so the first failure stops the rest and the commit is
  // reached only after the trailer.
  if (!file.BufferedWrite(screen.data(), screen.size()) ||
      !file.BufferedWrite(table.data(), static_cast<uint32_t>(table.size())) ||
      !file.BufferedWrite(descriptor.data(), descriptor.size()) ||
      !WriteGifImageData(minimumCodeSize, channel, file) || !file.BufferedWrite(&trailer, 1) ||
      !file.BufferedCommit()) {
    return fail();
  }
  return true;
}

}  // namespace formats
