/*
 * Each transfer is a seek followed by one read or write on a single shared channel, so every call
 * moves that channel's position, which NewImageStart later reads. Positions arrive as 64-bit
 * values and are narrowed only after a range check.
 */
#include "process/image_rows.h"

#include "store/channels.h"

namespace process {
namespace {

store::ExchangeChannel& Channel() { return store::Channels[store::ImageChannel]; }

}  // namespace

int32_t PixelBits(const store::ImageDescRecord& d) {
  // Zero planes count as one. Three 8-bit samples give 24 bits interleaved, but 8 in three planes.
  const int planes = d.Planes > 0 ? d.Planes : 1;
  return d.SamplesPerPixel / planes * d.BitsPerSample;
}

int64_t PackedRowBytes(const store::ImageDescRecord& d, int64_t width) {
  // Rounds up to whole bytes: 5 pixels of 4 bits take (20 + 7) / 8 = 3.
  return (width * PixelBits(d) + 7) / 8;
}

bool ReadImageBytes(int64_t position, void* buffer, uint32_t count) {
  if (position < 0 || position > INT32_MAX) return false;
  store::ExchangeChannel& ch = Channel();
  ch.ChannelSeek(static_cast<int32_t>(position));
  uint32_t got = 0;
  ch.ChannelRead(buffer, count, got);
  return got == count;
}

bool WriteImageBytes(int64_t position, const void* buffer, uint32_t count) {
  // The end of the range must fit in 32 bits too, not just its start.
  if (position < 0 || position + count > INT32_MAX) return false;
  store::ExchangeChannel& ch = Channel();
  ch.ChannelSeek(static_cast<int32_t>(position));
  uint32_t wrote = 0;
  ch.ChannelWrite(buffer, count, wrote);
  return wrote == count;
}

int32_t NewImageStart() {
  const int32_t position = Channel().ChannelPos();
  return position < store::ImageEnd ? store::ImageEnd : position;
}

void SeekImageEnd() { Channel().ChannelSeek(store::ImageEnd); }

}  // namespace process
