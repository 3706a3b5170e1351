// The terminal input parser on any bytes, split into reads at places the
// input chooses, with the Esc timeout passing between some of them; each
// event it gives must be a key, a mouse report or an answer, and nothing
// stays pending once the timeout has passed at the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/terminal_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  host::TerminalInputParser parser(data[0] & 1 ? 0x08 : 0x7F);
  std::vector<host::TerminalEvent> events;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  uint64_t now = 0;
  size_t at = 0;
  while (at < bytes.size()) {
    // The byte at a split says how long the piece is and whether time passes.
    const auto control = static_cast<uint8_t>(bytes[at]);
    const size_t length = 1 + control % 16;
    parser.Feed(bytes.substr(at, length), now, events);
    now += control & 0x80 ? host::TerminalInputParser::kEscTimeoutMs : 1;
    parser.Flush(now, events);
    at += length;
  }
  parser.Flush(now + host::TerminalInputParser::kEscTimeoutMs, events);
  if (parser.Deadline()) std::abort();
  for (const host::TerminalEvent& e : events) {
    if (e.kind == host::TerminalEvent::Kind::kKey && e.key == 0) std::abort();
    if (e.kind == host::TerminalEvent::Kind::kMouse && (e.button < -1 || e.button > 2))
      std::abort();
  }
  return 0;
}
