// The configuration file that start-up reads, on arbitrary bytes: a file
// of any length is read or refused without reading past its end, and what
// it applies is a configuration this program writes and reads back the
// same, with no video mode enabled under a number its adapter does not
// have. The machine is a plain VGA, as a machine with another adapter
// than the file's would be.
#include <cstdlib>

#include "config/configuration.h"
#include "display/adapters.h"
#include "reader_fuzz_world.h"

namespace {

bool ApplyAndCheck(const store::PString& fileName) {
  display::ResetAdapterTables();
  display::SelectAdapter(display::kVgaStandard);
  if (config::ApplyConfiguration(fileName) != config::ConfigOutcome::kApplied) return false;
  const config::ConfigRecord applied = config::CurrentRecord();
  config::ConfigRecord again;
  if (!config::DecodeConfigRecord(config::EncodeConfigRecord(applied), again) ||
      !(again == applied))
    std::abort();
  for (int i = 0; i < config::kModeWordCount; ++i) {
    const uint16_t number = applied.modeWords[i] & config::kModeNumberMask;
    if (number != 0 && number != config::BuiltInModeNumbers[i]) std::abort();
  }
  return false;
}

bool NoImage(const store::PString&, int) { return false; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::ReaderWorld world;
  world.Run(data, size, "QUOLL.CFG", ApplyAndCheck, NoImage);
  return 0;
}
