// The terminal taken over for the run and given back on every way out.
// While the session is open the terminal reads raw bytes (no echo, no line
// editing, no flow control; Ctrl-C, Ctrl-\ and Ctrl-Z still raise their
// signals), shows the alternate screen with autowrap off, and reports the
// mouse when asked. Standard output and error, while they go to this
// terminal, are kept aside and written out after the session (standard
// output when the front end asks, or on any abnormal end), so that what
// the program printed (a fatal message, its help) stays readable.
//
// Given back: on Close (and destruction), at exit(), on SIGTERM, SIGHUP,
// SIGINT and SIGQUIT (the first is handed to the front end to end the
// program through its exit chain, a second one restores at once and ends
// the process), on SIGTSTP (restored while stopped, taken over again on
// SIGCONT), and on the faults SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT
// (restored with async-signal-safe calls, then the signal re-raised).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace host {

class TerminalSession {
 public:
  // Whether standard input and output are a terminal the session can use.
  static bool StdioIsTerminal();
  // Takes over the terminal; none, with the reason, when that fails (one
  // session at a time).
  static std::unique_ptr<TerminalSession> Open(bool mouse, std::string& error);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Gives the terminal back (once; later calls do nothing), and writes out
  // what went to standard error and, when asked, to standard output.
  void Close(bool showOutput = true);

  void Write(std::string_view bytes);
  // What the terminal sent, waiting at most timeoutMs for the first byte;
  // a signal cuts the wait short.
  std::string Read(int timeoutMs);
  // The terminal's size in cells, and in pixels when it tells (else 0).
  void Size(int& columns, int& rows, int& widthPixels, int& heightPixels) const;
  uint8_t EraseCharacter() const { return erase_; }

  // Whether the terminal changed size or came back after a stop since the
  // last call (everything is drawn again).
  bool TakeRedraw();
  bool RedrawPending() const;
  // The signal that asks the program to end, 0 for none.
  int EndSignal() const;

 private:
  TerminalSession() = default;
  uint8_t erase_ = 0x7F;
};

}  // namespace host
