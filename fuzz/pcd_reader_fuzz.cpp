// The Photo CD reader's header and data passes on an arbitrary file, with
// the line store behind the image channel.
#include <cstddef>
#include <cstdint>

#include "formats/pcd_reader.h"
#include "reader_fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::ReaderWorld world("quoll-pcd-fuzz");
  const std::string name = world.Put("FUZZ.PCD", data, size);
  store::StoreInit();
  if (formats::ReadPcdHeader(name)) formats::ReadPcdImage(name, world.channel);
  store::StoreDone();
  return 0;
}
