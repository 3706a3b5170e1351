/*
 * Keeps a fixed table of exchange channels, each a set of read, write, seek, position and size
 * functions that can be pointed elsewhere. ResetChannels frees them all and points them at
 * functions that raise an internal error, so that using a channel before it has real ones is
 * noticed. AllocChannel only reserves an entry; its functions must be set separately.
 */
#include "store/channels.h"

#include "machine/cp437.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/line_store.h"

namespace store {

std::array<ExchangeChannel, kChannelCount> Channels{};
int ImageChannel = 0;

namespace {

void ErrorTransfer(void*, uint32_t, uint32_t&) { InternalExchangeError(); }
void ErrorWrite(const void*, uint32_t, uint32_t&) { InternalExchangeError(); }
void ErrorSeek(int32_t) { InternalExchangeError(); }
// Without a return statement this is valid only as long as InternalExchangeError does not return.
int32_t ErrorPos() { InternalExchangeError(); }

}  // namespace

bool AllocChannel(int& handle) {
  for (int h = 0; h < kChannelCount; ++h) {
    if (!Channels[h].inUse) {
      Channels[h].inUse = true;
      handle = h;
      return true;
    }
  }
  LastErrorText = "Keine weiteren Dateien"_cp437.Str();
  return false;
}

// Clears only the mark; the functions stay as they were until they are pointed elsewhere.
void FreeChannel(int handle) {
  if (handle >= 0 && handle < kChannelCount) Channels[handle].inUse = false;
}

void PointChannelAtStore(int handle) {
  ExchangeChannel& c = Channels.at(handle);
  c.ChannelRead = StoreRead;
  c.ChannelWrite = StoreWrite;
  c.ChannelSeek = StoreSeek;
  c.ChannelPos = StorePos;
  c.ChannelSize = StoreSize;
}

// Only read and seek are compared; the other three functions do not count.
bool ChannelReadsStore(int handle) {
  if (handle < 0 || handle >= kChannelCount) return false;
  const ExchangeChannel& c = Channels[static_cast<size_t>(handle)];
  return c.ChannelRead.Is(StoreRead) && c.ChannelSeek == StoreSeek;
}

void PointChannelAtError(int handle) {
  ExchangeChannel& c = Channels.at(handle);
  c.ChannelRead = ErrorTransfer;
  c.ChannelWrite = ErrorWrite;
  c.ChannelSeek = ErrorSeek;
  c.ChannelPos = ErrorPos;
  c.ChannelSize = ErrorPos;
}

void ResetChannels() {
  for (int h = 0; h < kChannelCount; ++h) {
    Channels[h].inUse = false;
    PointChannelAtError(h);
  }
  ImageChannel = 0;
}

}  // namespace store
