// The Targa reader's header and data passes on an arbitrary file, with the
// line store behind the image channel.
#include "reader_fuzz_world.h"

#include "formats/targa_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::ReaderWorld world;
  world.Run(data, size, "FUZZ.TGA", formats::ReadTargaHeader, formats::ReadTargaImage);
  return 0;
}
