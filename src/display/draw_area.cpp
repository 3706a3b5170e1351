/*
 * Copies a screen rectangle to an exchange channel and back, one fixed-size row at a time. The
 * channel holds neither corners nor depth, so RestoreArea needs the same rectangle and screen
 * depth as SaveArea. Neither positions the channel; the caller must set it to the start of the
 * data.
 */
#include "display/draw_area.h"

#include <algorithm>
#include <vector>

#include "display/draw_pixel.h"
#include "display/screen_state.h"
#include "store/channels.h"

namespace display {

namespace {

struct Area {
  int x1, y1, x2, y2;
  uint32_t rowBytes;  // what one row takes in the channel
};

// A 16-colour row of 640 pixels takes 640 bytes though its planes fill just 320, and the rest
// stays zero. At 3 pixels the planes need 4 bytes, so the larger number counts.
Area Order(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const uint32_t perPixel = (Screen.screenBits + 7) / 8;
  const uint32_t bytes = perPixel * static_cast<uint32_t>(x2 - x1 + 1);
  // Rows of 16-colour screens narrower than 4 pixels would lose plane bytes.
  return {x1, y1, x2, y2, std::max<uint32_t>(bytes, static_cast<uint32_t>(RowBytes(x1, x2)))};
}

store::ExchangeChannel* Channel(int handle) {
  if (handle < 0 || handle >= store::kChannelCount) return nullptr;
  return &store::Channels[handle];
}

}  // namespace

int32_t AreaSize(int x1, int y1, int x2, int y2) {
  const Area a = Order(x1, y1, x2, y2);
  return static_cast<int32_t>(a.rowBytes * static_cast<uint32_t>(a.y2 - a.y1 + 1));
}

bool SaveArea(int handle, int x1, int y1, int x2, int y2) {
  store::ExchangeChannel* channel = Channel(handle);
  if (!channel) return false;
  const Area a = Order(x1, y1, x2, y2);
  std::vector<uint8_t> row(a.rowBytes);
  for (int y = a.y1; y <= a.y2; ++y) {
    GetRow(a.x1, a.x2, y, row.data());
    uint32_t written = 0;
    channel->ChannelWrite(row.data(), a.rowBytes, written);
    if (written < a.rowBytes) return false;
  }
  return true;
}

bool RestoreArea(int handle, int x1, int y1, int x2, int y2) {
  store::ExchangeChannel* channel = Channel(handle);
  if (!channel) return false;
  const Area a = Order(x1, y1, x2, y2);
  std::vector<uint8_t> row(a.rowBytes);
  bool complete = true;
  // Unlike SaveArea, this goes on to the last row after a short read.
  for (int y = a.y1; y <= a.y2; ++y) {
    uint32_t got = 0;
    channel->ChannelRead(row.data(), a.rowBytes, got);
    complete = got == a.rowBytes;
    PutRow(a.x1, a.x2, y, row.data());
  }
  return complete;
}

}  // namespace display
