// The PNG reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "host/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  machine::Frame frame;
  if (host::DecodePng({data, size}, frame)) {
    uint32_t sum = 0;
    for (uint32_t p : frame.pixels) sum ^= p;
    return sum == 0x12345678 && frame.width < 0;  // keeps the pixels alive
  }
  return 0;
}
