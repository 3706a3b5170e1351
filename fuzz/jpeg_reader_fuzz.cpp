// The JPEG reader's header and data parts on an arbitrary file, with the
// line store behind the image channel. The world lives across inputs: state
// one file leaves behind meets the next.
#include "reader_fuzz_world.h"

#include "formats/jpeg_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::ReaderWorld world(0, 16ull << 20);
  world.Run(data, size, "FUZZ.JPG", formats::ReadJpegHeader, formats::ReadJpegImage);
  return 0;
}
