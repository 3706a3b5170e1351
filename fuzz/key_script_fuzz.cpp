// The key script parser on arbitrary bytes (a QUOLL_KEYS_FILE can hold
// anything): it accepts or refuses, and what it accepts holds only keys
// and commands with their arguments in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::KeyScript script;
  std::string error;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!host::ParseKeyScript(text, script, error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  for (const host::ScriptStep& step : script.steps) {
    using Kind = host::ScriptStep::Kind;
    if (step.kind == Kind::kWait && step.a < 0) std::abort();
    if (step.kind == Kind::kMouse &&
        (step.a < -32768 || step.a > 32767 || step.b < -32768 || step.b > 32767))
      std::abort();
    if ((step.kind == Kind::kSnap || step.kind == Kind::kText) && step.file.empty()) std::abort();
  }
  return 0;
}
