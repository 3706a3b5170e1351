/*
 * Moves the rectangle's rows together at the start of the image area, plane after plane, without a
 * second copy of the image. Each row is read as the whole bytes that cover it, shifted so that its
 * first pixel starts at the top bit, masked and written straight behind the previous one. The
 * bounds and the descriptor change only after the last row.
 */
#include "process/cut.h"

#include <algorithm>
#include <vector>

#include "machine/cp437.h"
#include "process/image_rows.h"
#include "process/mirror.h"
#include "process/row_reverse.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"

namespace process {

bool CutImage(int channel, int32_t left, int32_t top, int32_t width, int32_t height) {
  store::ImageDescRecord& d = store::ImageDesc;
  if (d.PlanarConfig == 2) {
    store::LastErrorText = "Planarkonfiguration 2 nicht unterstützt"_cp437.Str();
    return false;
  }
  if (!GeometryLayoutAccepted(d)) return false;
  // The 64-bit sums cannot wrap for large arguments, and once they pass, left + width below fits
  // 32 bits.
  if (left < 0 || top < 0 || width <= 0 || height <= 0 || int64_t{left} + width > d.Width ||
      int64_t{top} + height > d.Height) {
    store::LastErrorText = "Bilddatenformat nicht unterstützt"_cp437.Str();
    return false;
  }
  const int bits = PixelBits(d);
  // With 1-bit pixels, left 10 and width 20, bytes 1 to 3 are read and shifted by 2 bits.
  const int64_t firstByte = int64_t{left} * bits / 8;
  const int64_t lastByte = (int64_t{left + width} * bits - 1) / 8;
  const int64_t newRowSize = PackedRowBytes(d, width);
  const int shift = static_cast<int>(int64_t{left} * bits % 8);
  const uint32_t span = static_cast<uint32_t>(lastByte - firstByte + 1);
  // The bytes read can outnumber those written: two 1-bit pixels from left 7 straddle two bytes.
  std::vector<uint8_t> row(std::max<size_t>(static_cast<size_t>(newRowSize), span));

  store::ExchangeChannel& ch = store::Channels[channel];
  const int64_t planes = d.Planes > 0 ? d.Planes : 1;
  int64_t writeAt = store::ImageStart;
  for (int64_t p = 0; p < planes; ++p) {
    for (int32_t y = top; y < top + height; ++y) {
      store::ProgressHook(y - top, height - 1);
      ch.ChannelSeek(
          static_cast<int32_t>(store::ImageStart + (p * d.Height + y) * d.BytesPerRow + firstByte));
      uint32_t got = 0;
      ch.ChannelRead(row.data(), span, got);
      if (got != span) {
        store::LastErrorText = "Lesefehler"_cp437.Str();
        return false;
      }
      if (shift != 0) ShiftRowLeft(row.data(), static_cast<int32_t>(span), shift);
      // The last byte keeps only the rectangle's pixels.
      const int used = static_cast<int>(int64_t{width} * bits % 8);
      // With 4 bits used the mask is F0h; with 0 the last byte is full and stays whole.
      if (used != 0) row[newRowSize - 1] &= static_cast<uint8_t>(0xFF00 >> used);
      // The write position never passes the read position: the move is
      // safe in place.
      ch.ChannelSeek(static_cast<int32_t>(writeAt));
      uint32_t wrote = 0;
      ch.ChannelWrite(row.data(), static_cast<uint32_t>(newRowSize), wrote);
      writeAt += newRowSize;
    }
  }
  // Height and BytesPerRow had to keep their old values until here, as the loop's read positions
  // depend on them.
  store::ImageEnd = static_cast<int32_t>(writeAt);
  d.BytesPerRow = static_cast<int32_t>(newRowSize);
  d.Width = width;
  d.Height = height;
  ch.ChannelSeek(store::ImageEnd);
  return true;
}

}  // namespace process
