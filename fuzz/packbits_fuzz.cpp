// The Packbits reader on arbitrary bytes, in requests of varying size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/packbits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint32_t request = 1 + data[0] * 17u;
  formats::MemorySource source({data + 1, size - 1});
  formats::PackbitsReader reader(source);
  reader.Reset();
  std::vector<uint8_t> out(request);
  for (int i = 0; i < 1000 && reader.Fill(out.data(), request); ++i) {
    if (i == 500) reader.Reset();
  }
  return 0;
}
