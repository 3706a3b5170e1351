// The TIFF reader's header and data passes on an arbitrary file, with the
// line store behind the image channel. Every question is answered yes, so
// that multi-image chains, CMYK and damaged LZW strips are all followed.
// The world lives across inputs: state one file leaves behind meets the
// next.
#include "reader_fuzz_world.h"

#include "formats/tiff_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::ReaderWorld world;
  world.Run(data, size, "FUZZ.TIF", formats::ReadTiffHeader, formats::ReadTiffImage);
  return 0;
}
