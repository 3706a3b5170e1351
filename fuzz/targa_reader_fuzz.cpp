// The Targa reader's header and data passes on an arbitrary file, with the
// line store behind the image channel and the width limit of the load pass.
#include <cstddef>
#include <cstdint>

#include "formats/targa_reader.h"
#include "reader_fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::ReaderWorld world("quoll-targa-fuzz");
  const std::string name = world.Put("FUZZ.TGA", data, size);
  store::StoreInit();
  if (formats::ReadTargaHeader(name) && store::ImageDesc.Width <= 16384) {
    formats::ReadTargaImage(name, world.channel);
  }
  store::StoreDone();
  return 0;
}
