// The TIFF reader's header and data passes on an arbitrary file, with the
// line store behind the image channel. Every question is answered yes, so
// that multi-image chains, CMYK and damaged LZW strips are all followed.
// The world lives across inputs: state one file leaves behind meets the
// next.
#include "formats/tiff_reader.h"
#include "store_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::StoreWorld world;
  const std::string name = world.Put(data, size);
  store::StoreInit();
  if (formats::ReadTiffHeader(name)) formats::ReadTiffImage(name, world.channel);
  store::StoreDone();
  return 0;
}
