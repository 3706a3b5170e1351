/*
 * Sizes the video memory and copies blocks through its linear view. The power-of-two size lets a
 * mask do the wrapping.
 */
#include "machine/vga_memory.h"

#include "machine/fault.h"

namespace machine {

VideoMemory::VideoMemory(uint32_t sizeBytes)
    : bytes_(sizeBytes, 0), sizeMask_(sizeBytes - 1), planeMask_(sizeBytes / 4 - 1) {
  if (sizeBytes < 0x40000 || (sizeBytes & (sizeBytes - 1)) != 0) {
    throw MachineFault("video memory must be a power of two of at least 256 KB");
  }
}

void VideoMemory::ReadLinear(uint32_t address, uint8_t* out, size_t count) const {
  while (count > 0) {
    const uint32_t at = address & sizeMask_;
    const size_t n = std::min<size_t>(count, bytes_.size() - at);
    std::memcpy(out, bytes_.data() + at, n);
    out += n;
    count -= n;
    // A piece cut short ended at the last byte, so the rest continues at 0. A count above the
    // memory size goes round again.
    address = 0;
  }
}

void VideoMemory::WriteLinear(uint32_t address, const uint8_t* in, size_t count) {
  while (count > 0) {
    const uint32_t at = address & sizeMask_;
    const size_t n = std::min<size_t>(count, bytes_.size() - at);
    std::memcpy(bytes_.data() + at, in, n);
    in += n;
    count -= n;
    address = 0;
  }
}

}  // namespace machine
