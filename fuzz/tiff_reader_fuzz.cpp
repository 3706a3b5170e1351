// The TIFF reader's header and data passes on an arbitrary file, with the
// line store behind the image channel. Every question is answered yes, so
// that multi-image chains, CMYK and damaged LZW strips are all followed.
#include <cstddef>
#include <cstdint>

#include "formats/tiff_reader.h"
#include "reader_fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::ReaderWorld world("quoll-fuzz");
  const std::string name = world.Put("FUZZ.TIF", data, size);
  store::StoreInit();
  if (formats::ReadTiffHeader(name) && store::ImageDesc.Width <= 16384) {
    formats::ReadTiffImage(name, world.channel);
  }
  store::StoreDone();
  return 0;
}
