// The window front end (SDL2): shows the machine's screen scaled to the
// window with the mode's aspect ratio, turns host keys into the IBM PC's
// (scan code, character) pairs with code page 437 characters, feeds the
// mouse driver, plays the speaker's tone when an audio device is there,
// and ends the program through its exit chain with exit code 0 when the
// window is closed. Alt with keypad digits types the character of that
// code, as on a PC. A key script, when one is given, types first; once it
// is used up the keyboard takes over. F11 and Alt+Enter switch full screen
// and never reach the program; the title names the program and the image
// it shows; whole scale factors are drawn sharp, others as QUOLL_SCALE says.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/key_script.h"
#include "host/settings.h"
#include "machine/frame.h"
#include "machine/host_link.h"

namespace machine {
class Machine;
}

namespace host {

constexpr int kExitWindowClosed = 0;

class WindowFrontEnd : public machine::HostLink {
 public:
  // Whether a window can be opened here (SDL built in and a display there).
  static bool DisplayAvailable();
  // Opens the window; none, with the reason, when that fails.
  static std::unique_ptr<WindowFrontEnd> Open(machine::Machine& machine,
                                              std::optional<KeyScript> script, std::string& error,
                                              ScaleChoice scale = ScaleChoice::kSharp);
  ~WindowFrontEnd() override;

  void Idle(machine::IdleKind kind) override;
  void Poll() override;
  void Pause(uint32_t micros) override;
  void ProgramEnded(int exitCode) override;

  // Draws the machine's screen now and reads back what the window shows.
  machine::Frame Capture();
  // The window's title (UTF-8) and whether it fills the screen.
  std::string Title() const;
  bool FullScreen() const;

  struct Impl;

 private:
  explicit WindowFrontEnd(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
