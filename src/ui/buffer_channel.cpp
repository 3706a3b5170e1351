/*
 * Backs store channels with growable byte vectors, one buffer slot per channel handle. Opening
 * takes a handle, empties its slot and points the channel's function pointers at operations
 * compiled for that handle. Reads, writes and seeks through the channel then share one position.
 * Closing drops the bytes, so their contents must be fetched before it.
 */
#include "ui/buffer_channel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "store/channels.h"

namespace ui {
namespace {

struct Buffer {
  std::vector<uint8_t> bytes;
  uint32_t position = 0;
};
std::array<Buffer, store::kChannelCount> Buffers;

// The channel's functions receive no handle, so H is compiled into them and selects their buffer.
template <int H>
struct Ops {
  static void Read(void* out, uint32_t count, uint32_t& transferred) {
    Buffer& b = Buffers[H];
    // At or past the end this gives 0 instead of letting the unsigned subtraction wrap.
    const uint32_t left =
        b.position < b.bytes.size() ? static_cast<uint32_t>(b.bytes.size()) - b.position : 0;
    transferred = std::min(count, left);
    std::copy_n(b.bytes.data() + b.position, transferred, static_cast<uint8_t*>(out));
    b.position += transferred;
  }
  static void Write(const void* in, uint32_t count, uint32_t& transferred) {
    Buffer& b = Buffers[H];
    // Writing past the end grows the buffer, and resize zeroes a gap left by a seek: with 4 bytes
    // and position 10, writing 3 gives 13 bytes, of which 4 to 9 are zero.
    if (b.bytes.size() < size_t{b.position} + count) b.bytes.resize(size_t{b.position} + count);
    std::copy_n(static_cast<const uint8_t*>(in), count, b.bytes.data() + b.position);
    b.position += count;
    transferred = count;
  }
  static void Seek(int32_t position) {
    Buffers[H].position = static_cast<uint32_t>(std::max(0, position));
  }
  static int32_t Pos() { return static_cast<int32_t>(Buffers[H].position); }
  static int32_t Size() { return static_cast<int32_t>(Buffers[H].bytes.size()); }
};

template <int H>
void Point(store::ExchangeChannel& ch) {
  ch.ChannelRead = Ops<H>::Read;
  ch.ChannelWrite = Ops<H>::Write;
  ch.ChannelSeek = Ops<H>::Seek;
  ch.ChannelPos = Ops<H>::Pos;
  ch.ChannelSize = Ops<H>::Size;
}

}  // namespace

bool OpenBufferChannel(int& handle) {
  if (!store::AllocChannel(handle)) return false;
  Buffers[handle] = Buffer{};
  store::ExchangeChannel& ch = store::Channels[handle];
  switch (handle) {
    case 0:
      Point<0>(ch);
      break;
    case 1:
      Point<1>(ch);
      break;
    case 2:
      Point<2>(ch);
      break;
    default:
      Point<3>(ch);
      break;
  }
  return true;
}

void CloseBufferChannel(int handle) {
  if (handle < 0 || handle >= store::kChannelCount) return;
  Buffers[handle] = Buffer{};
  store::PointChannelAtError(handle);
  store::FreeChannel(handle);
}

}  // namespace ui
