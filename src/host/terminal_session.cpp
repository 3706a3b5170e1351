#include "host/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

// Sent to take the terminal over: the alternate screen, autowrap off, the
// cursor hidden until a screen places it, the screen cleared; Alt (Meta)
// as an ESC prefix instead of the eighth bit (xterm; the user's setting
// saved first), and Ctrl with keys that have no control character of their
// own (Ctrl-Enter, Ctrl-Tab) reported as CSI 27;m;c ~ (modifyOtherKeys);
// the window title saved first.
constexpr char kEnter[] =
    "\x1b[22;0t\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J\x1b[?1036s\x1b[?1039s\x1b[?1036h\x1b[?"
    "1039h"
    "\x1b[>4;1m";
// Any-motion mouse reports in the SGR form.
constexpr char kMouseOn[] = "\x1b[?1003h\x1b[?1006h";
// Everything the session or the program's screens switched, back to
// normal, after CAN and ST end a picture or title cut short (a signal can
// come in the middle of one): the key reports, synchronized output, mouse
// reports, application cursor keys and keypad, colours, autowrap, cursor
// shape; the normal screen; the cursor shown; the window title as it was.
constexpr char kLeave[] =
    "\x18\x1b\\\x1b[>4m\x1b[?1036r\x1b[?1039r\x1b[?2026l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?"
    "1006l\x1b[?"
    "1l\x1b>\x1b[0m\x1b[?7h"
    "\x1b[0 q\x1b[?1049l\x1b[?25h\x1b[23;0t";

constexpr size_t kReplayBytes = 64 * 1024;  // of what was kept aside, the end is shown

// The session's state, as the signal handlers see it: plain values written
// before the handlers are installed.
struct State {
  int in = -1;                   // the terminal, read
  int out = -1;                  // the terminal, written (a duplicate of standard output)
  termios saved{};               // the terminal's settings before the session
  termios raw{};                 // the session's settings
  int keptFd[3] = {-1, -1, -1};  // standard output and error as they were (index 1, 2)
  int captureFd[3] = {-1, -1, -1};
  int wakeRead = -1, wakeWrite = -1;  // a signal wakes Read() through this pipe
  bool mouse = false;
};

State state;
std::atomic<bool> active{false};
volatile sig_atomic_t redrawPending = 0;
volatile sig_atomic_t endSignal = 0;

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void Wake() {
  const char c = 1;
  const int saved = errno;
  [[maybe_unused]] ssize_t n = write(state.wakeWrite, &c, 1);
  errno = saved;
}

// Writes the end of what was kept aside in place of standard output or
// error to where they went before (or not), and points them there again.
void ReplayCapture(int fd, bool show) {
  if (state.captureFd[fd] < 0) return;
  const off_t size = show ? lseek(state.captureFd[fd], 0, SEEK_END) : 0;
  off_t from =
      size > static_cast<off_t>(kReplayBytes) ? size - static_cast<off_t>(kReplayBytes) : 0;
  char buffer[4096];
  while (from < size) {
    const ssize_t n = pread(state.captureFd[fd], buffer, sizeof buffer, from);
    if (n <= 0) break;
    WriteAll(state.keptFd[fd], buffer, static_cast<size_t>(n));
    from += n;
  }
  dup2(state.keptFd[fd], fd);
  close(state.keptFd[fd]);
  close(state.captureFd[fd]);
  state.keptFd[fd] = state.captureFd[fd] = -1;
}

// Async-signal-safe: only write, tcsetattr, dup2, close, lseek and pread.
void GiveBack(bool showOutput = true) {
  if (!active.exchange(false)) return;
  WriteAll(state.out, kLeave, sizeof kLeave - 1);
  tcsetattr(state.in, TCSAFLUSH, &state.saved);
  ReplayCapture(1, showOutput);
  ReplayCapture(2, true);
}

// Takes the terminal again after a stop.
void TakeOver() {
  tcsetattr(state.in, TCSAFLUSH, &state.raw);
  WriteAll(state.out, kEnter, sizeof kEnter - 1);
  if (state.mouse) WriteAll(state.out, kMouseOn, sizeof kMouseOn - 1);
}

void OnResize(int) {
  redrawPending = 1;
  Wake();
}

void OnEnd(int signal) {
  if (endSignal != 0) {
    // The program did not end on the first request: now.
    GiveBack();
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    raise(signal);
    _exit(128 + signal);
  }
  endSignal = signal;
  Wake();
}

void OnStop(int) {
  const int saved = errno;
  // Terminal output, mode and the kept-aside streams stay as they are;
  // only the screen and the settings go back while stopped.
  WriteAll(state.out, kLeave, sizeof kLeave - 1);
  tcsetattr(state.in, TCSAFLUSH, &state.saved);
  struct sigaction plain {
  }, mine{};
  plain.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &plain, &mine);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  // Continued.
  sigaction(SIGTSTP, &mine, nullptr);
  TakeOver();
  redrawPending = 1;
  Wake();
  errno = saved;
}

void OnFault(int signal) {
  GiveBack();
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigaction(signal, &plain, nullptr);
  raise(signal);
}

void AtExit() { GiveBack(); }

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

void Uninstall() {
  for (int s : kEndSignals) Install(s, SIG_DFL, 0);
  for (int s : kFaultSignals) Install(s, SIG_DFL, 0);
  Install(SIGWINCH, SIG_DFL, 0);
  Install(SIGTSTP, SIG_DFL, 0);
}

// Standard output or error, when it goes to the terminal, into an unnamed
// file until the session ends.
void Capture(int fd) {
  if (!isatty(fd)) return;
  const int file = memfd_create(fd == 1 ? "quoll-stdout" : "quoll-stderr", MFD_CLOEXEC);
  if (file < 0) return;
  state.keptFd[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (state.keptFd[fd] < 0 || dup2(file, fd) < 0) {
    close(file);
    if (state.keptFd[fd] >= 0) close(state.keptFd[fd]);
    state.keptFd[fd] = -1;
    return;
  }
  state.captureFd[fd] = file;
}

}  // namespace

bool TerminalSession::StdioIsTerminal() {
  const char* term = std::getenv("TERM");
  return isatty(0) && isatty(1) && term && *term && std::strcmp(term, "dumb") != 0;
}

std::unique_ptr<TerminalSession> TerminalSession::Open(bool mouse, std::string& error) {
  if (active.load()) {
    error = "the terminal is already in use";
    return nullptr;
  }
  if (!isatty(0)) {
    error = "standard input is no terminal";
    return nullptr;
  }
  state = State{};
  state.in = 0;
  state.out = isatty(1) ? fcntl(1, F_DUPFD_CLOEXEC, 3) : open("/dev/tty", O_WRONLY | O_CLOEXEC);
  if (state.out < 0) {
    error = std::string("no terminal to write to: ") + std::strerror(errno);
    return nullptr;
  }
  if (tcgetattr(state.in, &state.saved) != 0) {
    error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    close(state.out);
    return nullptr;
  }
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("no pipe: ") + std::strerror(errno);
    close(state.out);
    return nullptr;
  }
  state.wakeRead = pipeFds[0];
  state.wakeWrite = pipeFds[1];
  state.mouse = mouse;
  state.raw = state.saved;
  state.raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  state.raw.c_oflag &= ~OPOST;
  state.raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  state.raw.c_lflag |= ISIG;
  state.raw.c_cflag &= ~(CSIZE | PARENB);
  state.raw.c_cflag |= CS8;
  state.raw.c_cc[VMIN] = 0;
  state.raw.c_cc[VTIME] = 0;

  std::unique_ptr<TerminalSession> session(new TerminalSession());
  session->erase_ = static_cast<uint8_t>(state.saved.c_cc[VERASE]);
  if (session->erase_ != 0x08) session->erase_ = 0x7F;

  static bool atExitSet = false;
  if (!atExitSet) {
    std::atexit(AtExit);
    atExitSet = true;
  }
  redrawPending = 0;
  endSignal = 0;
  Capture(1);
  Capture(2);
  active = true;
  for (int s : kEndSignals) Install(s, OnEnd, 0);
  for (int s : kFaultSignals) Install(s, OnFault, SA_RESETHAND);
  Install(SIGWINCH, OnResize, SA_RESTART);
  Install(SIGTSTP, OnStop, SA_RESTART);
  TakeOver();
  return session;
}

TerminalSession::~TerminalSession() { Close(); }

void TerminalSession::Close(bool showOutput) {
  if (state.out < 0) return;
  GiveBack(showOutput);
  Uninstall();
  close(state.out);
  close(state.wakeRead);
  close(state.wakeWrite);
  state.out = state.wakeRead = state.wakeWrite = -1;
}

void TerminalSession::Write(std::string_view bytes) {
  if (active.load()) WriteAll(state.out, bytes.data(), bytes.size());
}

std::string TerminalSession::Read(int timeoutMs) {
  std::string got;
  pollfd fds[2] = {{state.in, POLLIN, 0}, {state.wakeRead, POLLIN, 0}};
  if (poll(fds, 2, timeoutMs) <= 0) return got;
  char buffer[4096];
  if (fds[1].revents & POLLIN) {
    while (read(state.wakeRead, buffer, sizeof buffer) > 0) {
    }
  }
  bool gone = fds[0].revents & (POLLHUP | POLLERR | POLLNVAL);
  if (fds[0].revents & POLLIN) {
    const ssize_t n = read(state.in, buffer, sizeof buffer);
    if (n > 0) got.assign(buffer, static_cast<size_t>(n));
    gone |= n == 0;  // readable with nothing to read: the terminal hung up
  }
  if (gone && got.empty() && endSignal == 0) endSignal = SIGHUP;
  return got;
}

void TerminalSession::Size(int& columns, int& rows, int& widthPixels, int& heightPixels) const {
  winsize ws{};
  if (ioctl(state.out, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
    ws.ws_col = 80;
    ws.ws_row = 24;
    ws.ws_xpixel = ws.ws_ypixel = 0;
  }
  columns = ws.ws_col;
  rows = ws.ws_row;
  widthPixels = ws.ws_xpixel;
  heightPixels = ws.ws_ypixel;
}

bool TerminalSession::TakeRedraw() {
  if (!redrawPending) return false;
  redrawPending = 0;
  return true;
}

bool TerminalSession::RedrawPending() const { return redrawPending; }

int TerminalSession::EndSignal() const { return endSignal; }

}  // namespace host
