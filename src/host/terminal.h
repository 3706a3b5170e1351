// The terminal front end (QUOLL_DISPLAY=terminal): the machine's text
// screens as terminal cells, its graphics screens as pictures, keys and
// (with QUOLL_MOUSE=1) the mouse from the terminal's escape sequences. A key
// script, when one is given, types first; then the keyboard takes over.
// Ctrl-C, SIGTERM and SIGHUP end the program through its exit chain with
// exit code 128 + the signal's number; the terminal is given back on every
// way out (terminal_session.h).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/key_script.h"
#include "machine/host_link.h"

namespace machine {
class Machine;
}

namespace host {

class TerminalFrontEnd : public machine::HostLink {
 public:
  // Takes over the terminal; none, with the reason, when that fails.
  static std::unique_ptr<TerminalFrontEnd> Open(machine::Machine& machine,
                                                std::optional<KeyScript> script, bool mouse,
                                                std::string& error);
  ~TerminalFrontEnd() override;

  void Idle(machine::IdleKind kind) override;
  void Poll() override;
  void Pause(uint32_t micros) override;
  void ProgramEnded(int exitCode) override;

  struct Impl;

 private:
  explicit TerminalFrontEnd(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
