// Exchange channels: four small tables of five byte-stream operations.
// Readers, writers, printer drivers and image commands move image bytes only
// through a channel; whoever opens one points its operations at a source or
// sink (the driver points the image channel at the line store).
#pragma once

#include <array>
#include <cstdint>

namespace store {

// A channel's read operation: a plain routine, or a routine bound to the
// object it works for (a reader pointing ChannelRead at its own open file),
// so that no file has to live at namespace scope for the routine to reach.
class ChannelTransferProc {
 public:
  using Plain = void (*)(void* buffer, uint32_t count, uint32_t& transferred);
  using Bound = void (*)(void* context, void* buffer, uint32_t count, uint32_t& transferred);

  constexpr ChannelTransferProc(Plain plain = nullptr) : plain_(plain) {}
  constexpr ChannelTransferProc(Bound bound, void* context) : bound_(bound), context_(context) {}

  void operator()(void* buffer, uint32_t count, uint32_t& transferred) const {
    if (bound_ != nullptr) {
      bound_(context_, buffer, count, transferred);
    } else {
      plain_(buffer, count, transferred);
    }
  }
  explicit operator bool() const { return plain_ != nullptr || bound_ != nullptr; }
  bool Is(Plain plain) const { return bound_ == nullptr && plain_ == plain; }

 private:
  Plain plain_ = nullptr;
  Bound bound_ = nullptr;
  void* context_ = nullptr;
};
using ChannelWriteProc = void (*)(const void* buffer, uint32_t count, uint32_t& transferred);
using ChannelSeekProc = void (*)(int32_t position);
using ChannelPosProc = int32_t (*)();

struct ExchangeChannel {
  bool inUse = false;
  ChannelTransferProc ChannelRead = nullptr;
  ChannelWriteProc ChannelWrite = nullptr;
  ChannelSeekProc ChannelSeek = nullptr;
  ChannelPosProc ChannelPos = nullptr;
  ChannelPosProc ChannelSize = nullptr;
};

constexpr int kChannelCount = 4;

extern std::array<ExchangeChannel, kChannelCount> Channels;
// The channel of the current image, taken by the driver for each image.
extern int ImageChannel;

// Takes the lowest free handle; with all four in use, LastErrorText :=
// "Keine weiteren Dateien" and false.
bool AllocChannel(int& handle);
// Frees a handle 0..3; other values are ignored.
void FreeChannel(int handle);

// Points a channel's five operations at the line store.
void PointChannelAtStore(int handle);
// Whether the channel reads and seeks the line store (so that its bytes may
// be taken in place with StorePeek).
bool ChannelReadsStore(int handle);
// Points them at the fatal "Interner Datenaustauschfehler" routine.
void PointChannelAtError(int handle);

// All channels free and pointing at the fatal routine.
void ResetChannels();

}  // namespace store
