#include "machine/vga_memory.h"

#include "machine/fault.h"

namespace machine {

VideoMemory::VideoMemory(uint32_t sizeBytes)
    : bytes_(sizeBytes, 0), sizeMask_(sizeBytes - 1), planeMask_(sizeBytes / 4 - 1) {
  if (sizeBytes < 0x40000 || (sizeBytes & (sizeBytes - 1)) != 0) {
    throw MachineFault("video memory must be a power of two of at least 256 KB");
  }
}

void VideoMemory::StorePlanes(uint32_t offset, uint32_t value, uint8_t planeMask) {
  uint8_t* p = &bytes_[(offset & planeMask_) << 2];
  for (int plane = 0; plane < 4; ++plane) {
    if (planeMask & (1u << plane)) p[plane] = static_cast<uint8_t>(value >> (8 * plane));
  }
}

}  // namespace machine
