// The terminal front end in a real terminal: tmux runs the program in a
// pane (QUOLL_DISPLAY=terminal), send-keys types, capture-pane reads the
// cells and the pane's flags tell whether the terminal came back clean.
// Two probe programs run through the same launcher (this test binary
// started again in the pane): one echoes every key int 16h hands it, one
// fills the screen with every character and attribute.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "configured_home.h"
#include "driver/text_glyphs.h"
#include "e2e/shell_run.h"
#include "host/key_codes.h"
#include "host/launcher.h"
#include "host/terminal_cells.h"
#include "machine/cp437.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "store/test_machine.h"

namespace {

using testing_support::TempDir;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

// One tmux server of its own with one 80 x 25 pane running a command. A
// shell around it notes the command's process id and exit status and then
// keeps the pane open, so that the state the command left can be read.
class TmuxPane {
 public:
  TmuxPane(const TempDir& dir, const std::string& command, int columns = 80, int rows = 25)
      : socket_((dir.Path() / "tmux.sock").string()),
        pidFile_(dir.Path() / "pane.pid"),
        statusFile_(dir.Path() / "pane.status"),
        sttyBefore_(dir.Path() / "stty.before"),
        sttyAfter_(dir.Path() / "stty.after") {
    if (e2e::RunShell("tmux -V >/dev/null 2>&1").exitCode != 0)
      ADD_FAILURE() << "tmux is missing: install the Debian package tmux (tools/deps.sh test)";
    const std::string conf = (dir.Path() / "tmux.conf").string();
    std::ofstream(conf) << "set -g default-terminal screen\n";
    // The signals that end the command must not end the shell around it.
    const std::string inner = "echo $$ > " + Quote(pidFile_.string()) + "; exec " + command;
    // The terminal's settings are noted before and after the command.
    const std::string outer = "trap '' INT HUP TERM; ulimit -c 0; stty -g > " +
                              Quote(sttyBefore_.string()) + "; sh -c " + Quote(inner) +
                              "; s=$?; stty -g > " + Quote(sttyAfter_.string()) + "; echo $s > " +
                              Quote(statusFile_.string()) + "; exec sleep 600";
    Tmux("-f " + Quote(conf) + " new-session -d -x " + std::to_string(columns) + " -y " +
         std::to_string(rows) + " " + Quote(outer));
  }
  ~TmuxPane() { Tmux("kill-server"); }

  std::string Tmux(const std::string& args) const {
    return e2e::RunShell("tmux -S " + Quote(socket_) + " " + args + " 2>&1").out;
  }
  void Keys(const std::string& tmuxKeys) const { Tmux("send-keys " + tmuxKeys); }
  std::string Show(const std::string& format) const {
    std::string out = Tmux("display -p " + Quote(format));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  std::vector<std::string> Screen(bool escapes = false) const {
    return Lines(Tmux(escapes ? "capture-pane -p -e -N" : "capture-pane -p"));
  }
  // The command's process id, once it runs.
  pid_t Pid() const {
    WaitFor([&] { return !ReadFile(pidFile_).empty(); });
    return std::atoi(ReadFile(pidFile_).c_str());
  }
  bool Ended() const { return !ReadFile(statusFile_).empty(); }
  // The shell's $?: the exit code, or 128 + the signal that ended it.
  std::string Status() const {
    std::string s = ReadFile(statusFile_);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // Waits up to 20 s for the condition.
  bool WaitFor(const std::function<bool()>& condition) const {
    for (int i = 0; i < 400; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool WaitForText(const std::string& text) const {
    return WaitFor([&] {
      for (const std::string& line : Screen())
        if (line.find(text) != std::string::npos) return true;
      return false;
    });
  }
  // The terminal as the shell had it: normal screen, cursor shown, no mouse
  // reports, normal cursor keys and keypad, its settings (termios).
  void ExpectGivenBack() const {
    EXPECT_EQ(Show("#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag} "
                   "#{keypad_cursor_flag} #{keypad_flag}"),
              "0 1 0 0 0 0");
    // Echo, line editing, flow control and the rest as they were.
    EXPECT_EQ(ReadFile(sttyAfter_), ReadFile(sttyBefore_));
    EXPECT_GT(ReadFile(sttyBefore_).size(), 10u);
  }

 private:
  std::string socket_;
  std::filesystem::path pidFile_, statusFile_, sttyBefore_, sttyAfter_;
};

// The settings of a run, with a program directory that has been set up, so
// that the program starts with its screens rather than the set-up dialog.
std::string Environment(const TempDir& dir, const std::string& settings) {
  std::filesystem::create_directories(dir.Path() / "home/tmp");
  testing_support::ConfigureHome(dir.Path() / "home");
  return "env QUOLL_HOME=" + Quote((dir.Path() / "home").string()) +
         " TMPDIR=" + Quote((dir.Path() / "home/tmp").string()) + " " + settings + " ";
}

// --- the probes, run in the pane as this binary with a filter

// Echoes the words of QUOLL_PROBE_KEYS keys (int 16h function 10h) with
// the shift flags at the time (function 12h) into QUOLL_PROBE_OUT.
int KeyProbe() {
  machine::Machine& pc = machine::Pc();
  std::ofstream out(std::getenv("QUOLL_PROBE_OUT"));
  const int count = std::atoi(std::getenv("QUOLL_PROBE_KEYS"));
  for (int i = 0; i < count; ++i) {
    machine::Registers r;
    r.ax = 0x1000;
    pc.Intr(0x16, r);
    const uint16_t word = r.ax;
    r.ax = 0x1200;
    pc.Intr(0x16, r);
    char line[32];
    std::snprintf(line, sizeof line, "%04X %d\n", word, (r.ax & 0x03) != 0);
    out << line << std::flush;
  }
  return 0;
}

// Every character (rows 0-7, attribute 07h) and every attribute (rows
// 9-16, character 'X') in colour text mode, the cursor at row 20, column
// 33; then waits for a key.
int CellProbe() {
  machine::Machine& pc = machine::Pc();
  for (int i = 0; i < 256; ++i) {
    const uint32_t a = 0xB8000 + static_cast<uint32_t>((i / 32) * 80 + i % 32) * 2;
    pc.Mem().Write8(a, static_cast<uint8_t>(i));
    pc.Mem().Write8(a + 1, 0x07);
    const uint32_t b = 0xB8000 + static_cast<uint32_t>((9 + i / 32) * 80 + i % 32) * 2;
    pc.Mem().Write8(b, 'X');
    pc.Mem().Write8(b + 1, static_cast<uint8_t>(i));
  }
  machine::Registers r;
  r.ax = 0x0200;
  r.bx = 0;
  r.dx = 0x1421;
  pc.Intr(0x10, r);
  r.ax = 0x0000;
  pc.Intr(0x16, r);
  return 0;
}

// Resets the mouse driver, then after each of two keys notes the pointer's
// place and the left button's presses into QUOLL_PROBE_OUT.
int MouseProbe() {
  machine::Machine& pc = machine::Pc();
  std::ofstream out(std::getenv("QUOLL_PROBE_OUT"));
  machine::Registers r;
  r.ax = 0x0000;
  pc.Intr(0x33, r);
  for (int i = 0; i < 2; ++i) {
    r.ax = 0x0000;
    pc.Intr(0x16, r);
    r.ax = 0x0003;
    pc.Intr(0x33, r);
    const int x = r.cx, y = r.dx;
    r.ax = 0x0005;
    r.bx = 0;
    pc.Intr(0x33, r);
    out << x << ' ' << y << ' ' << r.bx << '\n' << std::flush;
  }
  return 0;
}

int RunProbe(int (*probe)()) {
  char name[] = "quoll";
  char* argv[] = {name, nullptr};
  return host::Launch(1, argv, host::ProgramKind::kViewer, probe);
}

TEST(TerminalProbe, DISABLED_KeyEcho) { std::exit(RunProbe(KeyProbe)); }
TEST(TerminalProbe, DISABLED_Cells) { std::exit(RunProbe(CellProbe)); }
TEST(TerminalProbe, DISABLED_Mouse) { std::exit(RunProbe(MouseProbe)); }

std::string SelfBinary() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

std::string ProbeCommand(const std::string& name) {
  return Quote(SelfBinary()) +
         " --gtest_also_run_disabled_tests --gtest_filter=TerminalProbe.DISABLED_" + name;
}

// --- the tests

struct KeyName {
  const char* script;  // as a key script names it
  const char* tmux;    // as tmux's send-keys names it
};

// Every key name of the key scripts that a terminal can send as its own
// sequence (Ctrl-Enter, Ctrl-Tab and the like reach a program in a
// terminal as the plain key; Ctrl-C, Ctrl-Z and Ctrl-\ raise signals).
constexpr KeyName kKeyNames[] = {
    {"Esc", "Escape"},
    {"Enter", "Enter"},
    {"Tab", "Tab"},
    {"Backspace", "BSpace"},
    {"Space", "Space"},
    {"Up", "Up"},
    {"Down", "Down"},
    {"Left", "Left"},
    {"Right", "Right"},
    {"Home", "Home"},
    {"End", "End"},
    {"PgUp", "PPage"},
    {"PgDn", "NPage"},
    {"Ins", "IC"},
    {"Del", "DC"},
    {"F1", "F1"},
    {"F2", "F2"},
    {"F3", "F3"},
    {"F4", "F4"},
    {"F5", "F5"},
    {"F6", "F6"},
    {"F7", "F7"},
    {"F8", "F8"},
    {"F9", "F9"},
    {"F10", "F10"},
    {"F11", "F11"},
    {"F12", "F12"},
    {"Shift-F1", "S-F1"},
    {"Shift-F10", "S-F10"},
    {"Ctrl-F1", "C-F1"},
    {"Ctrl-F5", "C-F5"},
    {"Alt-F1", "M-F1"},
    {"Alt-F2", "M-F2"},
    {"Alt-F3", "M-F3"},
    {"Alt-F4", "M-F4"},
    {"Alt-F5", "M-F5"},
    {"Alt-F10", "M-F10"},
    {"Shift-Up", "S-Up"},
    {"Shift-Left", "S-Left"},
    {"Ctrl-Left", "C-Left"},
    {"Ctrl-Right", "C-Right"},
    {"Ctrl-Up", "C-Up"},
    {"Ctrl-Down", "C-Down"},
    {"Ctrl-Home", "C-Home"},
    {"Ctrl-End", "C-End"},
    {"Ctrl-PgUp", "C-PPage"},
    {"Ctrl-PgDn", "C-NPage"},
    {"Alt-Up", "M-Up"},
    {"Alt-Left", "M-Left"},
    {"Alt-Del", "M-DC"},
    {"Shift-Tab", "BTab"},
    {"Alt-Enter", "M-Enter"},
    {"Alt-Backspace", "M-BSpace"},
    {"Alt-X", "M-x"},
    {"Alt-D", "M-d"},
    {"Alt-1", "M-1"},
    {"Alt-9", "M-9"},
    {"Ctrl-A", "C-a"},
    {"Ctrl-Y", "C-y"},
    {"Ctrl-Space", "C-Space"},
};

// Each key typed through tmux reaches int 16h as the same word, with Shift
// held where it is, as the key script's name gives it headless.
TEST(TerminalTest, EveryKeyNameTypedInTheTerminalReachesTheBiosAsTheKeyScriptTypesIt) {
  TempDir dir;
  // After the names: ä, ß and a pasted text longer than the BIOS buffer.
  constexpr std::string_view kPasted = "Bild_0123456789_abcdefghijklmnopqrstuvwxyz.tif";
  const std::string count = std::to_string(std::size(kKeyNames) + 2 + kPasted.size());
  std::string script;
  for (const KeyName& k : kKeyNames) script += std::string("{") + k.script + "}";
  script += "äß" + std::string(kPasted);  // UTF-8 text, to code page 437
  const std::string headlessOut = (dir.Path() / "headless.txt").string();
  const e2e::RunResult headless =
      e2e::RunShell(Environment(dir, "QUOLL_DISPLAY=none QUOLL_PROBE_KEYS=" + count +
                                         " QUOLL_PROBE_OUT=" + Quote(headlessOut) +
                                         " QUOLL_KEYS=" + Quote(script)) +
                    ProbeCommand("KeyEcho") + " >/dev/null 2>&1");
  ASSERT_EQ(headless.exitCode, 0);

  const std::filesystem::path terminalOut = dir.Path() / "terminal.txt";
  TmuxPane pane(dir, Environment(dir, "QUOLL_DISPLAY=terminal QUOLL_PROBE_KEYS=" + count +
                                          " QUOLL_PROBE_OUT=" + Quote(terminalOut.string())) +
                         ProbeCommand("KeyEcho"));
  ASSERT_TRUE(pane.WaitFor([&] { return std::filesystem::exists(terminalOut); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the terminal's answers
  size_t typed = 0;
  for (const KeyName& k : kKeyNames) {
    pane.Keys(k.tmux);
    ++typed;
    // One key at a time: each has arrived before the next is sent, so an
    // Esc is never read as the Alt prefix of the next key.
    ASSERT_TRUE(pane.WaitFor([&] { return Lines(ReadFile(terminalOut)).size() >= typed; }))
        << "no key came for " << k.script;
  }
  pane.Keys("-l " + Quote("äß" + std::string(kPasted)));
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Ended(); }));
  EXPECT_EQ(pane.Status(), "0");

  const std::vector<std::string> want = Lines(ReadFile(headlessOut));
  const std::vector<std::string> got = Lines(ReadFile(terminalOut));
  ASSERT_EQ(want.size(), std::size(kKeyNames) + 2 + kPasted.size());
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const char* name = i < std::size(kKeyNames) ? kKeyNames[i].script : "text";
    // The shift flags: a key script holds no modifier, a terminal sends them.
    EXPECT_EQ(got[i].substr(0, 4), want[i].substr(0, 4)) << name;
    const std::string_view tmux = i < std::size(kKeyNames) ? kKeyNames[i].tmux : "";
    const bool shifted = tmux.starts_with("S-") || tmux == "BTab";
    EXPECT_EQ(got[i].substr(5), shifted ? "1" : "0") << name;
  }
  pane.ExpectGivenBack();
}

// xterm under Xvfb, keys pressed through the X server (xdotool): xterm's own
// encodings reach int 16h as the key script's words, among them those that
// need the modes the session turns on (Alt as an ESC prefix, Ctrl-Enter and
// Ctrl-Tab as modifyOtherKeys reports). Alt-Enter belongs to xterm (full
// screen).
class XtermSession {
 public:
  explicit XtermSession(const TempDir& dir) {
    for (const char* tool : {"Xvfb", "xterm", "xdotool"}) {
      if (e2e::RunShell(std::string("command -v ") + tool + " >/dev/null").exitCode != 0)
        ADD_FAILURE() << tool << " is missing: install the Debian packages xvfb, xterm and xdotool";
    }
    const std::string displayFile = (dir.Path() / "display").string();
    xvfb_ = std::atoi(e2e::RunShell("Xvfb -displayfd 3 -screen 0 800x600x24 3>" +
                                    Quote(displayFile) + " >/dev/null 2>&1 & echo $!")
                          .out.c_str());
    for (int i = 0; i < 100 && ReadFile(displayFile).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string number = ReadFile(displayFile);
    while (!number.empty() && number.back() == '\n') number.pop_back();
    display_ = ":" + number;
  }
  ~XtermSession() {
    if (xterm_ > 0) kill(xterm_, SIGTERM);
    if (xvfb_ > 0) kill(xvfb_, SIGTERM);
  }
  bool Ready() const { return xvfb_ > 0 && display_.size() > 1; }
  void Start(const std::string& command) {
    xterm_ = std::atoi(e2e::RunShell("DISPLAY=" + display_ +
                                     " xterm -ti vt340 -geometry 80x25 -e sh -c " + Quote(command) +
                                     " >/dev/null 2>&1 & echo $!")
                           .out.c_str());
  }
  void Key(const std::string& name) const {
    e2e::RunShell("DISPLAY=" + display_ + " xdotool key " + Quote(name) + " 2>/dev/null");
  }
  std::string WindowName() const {
    std::string name = e2e::RunShell("DISPLAY=" + display_ +
                                     " sh -c 'xdotool getwindowname "
                                     "$(xdotool search --class xterm | head -1)' 2>/dev/null")
                           .out;
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
  }
  // Puts the keyboard focus on the xterm (no window manager gives it).
  bool Focus() const {
    for (int i = 0; i < 100; ++i) {
      if (e2e::RunShell("DISPLAY=" + display_ +
                        " sh -c 'w=$(xdotool search --class xterm | head -1) && [ -n \"$w\" ] && "
                        "xdotool mousemove 100 100 windowfocus \"$w\"; "
                        "[ \"$(xdotool getwindowfocus)\" = \"$w\" ]' >/dev/null 2>&1")
              .exitCode == 0)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  pid_t xvfb_ = -1, xterm_ = -1;
  std::string display_;
};

TEST(TerminalTest, KeysPressedInXtermReachTheBiosAsTheKeyScriptTypesThem) {
  const std::pair<const char*, const char*> keys[] = {
      {"Escape", "Esc"},
      {"Return", "Enter"},
      {"Tab", "Tab"},
      {"BackSpace", "Backspace"},
      {"space", "Space"},
      {"Up", "Up"},
      {"Left", "Left"},
      {"Home", "Home"},
      {"End", "End"},
      {"Prior", "PgUp"},
      {"Next", "PgDn"},
      {"Insert", "Ins"},
      {"Delete", "Del"},
      {"F1", "F1"},
      {"F4", "F4"},
      {"F5", "F5"},
      {"F10", "F10"},
      {"F11", "F11"},
      {"F12", "F12"},
      {"shift+F1", "Shift-F1"},
      {"ctrl+F2", "Ctrl-F2"},
      {"alt+F4", "Alt-F4"},
      {"ctrl+Left", "Ctrl-Left"},
      {"ctrl+Home", "Ctrl-Home"},
      {"alt+Up", "Alt-Up"},
      {"shift+Tab", "Shift-Tab"},
      {"ctrl+Return", "Ctrl-Enter"},
      {"ctrl+Tab", "Ctrl-Tab"},

      {"ctrl+BackSpace", "Ctrl-Backspace"},
      {"alt+BackSpace", "Alt-Backspace"},
      {"alt+x", "Alt-X"},
      {"alt+1", "Alt-1"},
      {"ctrl+a", "Ctrl-A"},
      {"adiaeresis", ""},
      {"ssharp", ""},
  };
  TempDir dir;
  XtermSession x(dir);
  ASSERT_TRUE(x.Ready());
  const std::filesystem::path out = dir.Path() / "keys.txt";
  // The title the user had comes back after the session.
  x.Start("printf '\\033]2;before\\007'; " +
          Environment(dir,
                      "QUOLL_DISPLAY=terminal QUOLL_PROBE_KEYS=" + std::to_string(std::size(keys)) +
                          " QUOLL_PROBE_OUT=" + Quote(out.string())) +
          ProbeCommand("KeyEcho") + "; sleep 60");
  ASSERT_TRUE(x.Focus());
  auto waitFor = [&](const std::function<bool()>& condition) {
    for (int i = 0; i < 200; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  auto waitLines = [&](size_t n) {
    return waitFor([&] { return Lines(ReadFile(out)).size() >= n; });
  };
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(out); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(800));  // the terminal's answers
  EXPECT_EQ(x.WindowName(), "QUOLL");
  for (size_t i = 0; i < std::size(keys); ++i) {
    x.Key(keys[i].first);
    ASSERT_TRUE(waitLines(i + 1)) << "no key came for " << keys[i].first;
  }
  EXPECT_TRUE(waitFor([&] { return x.WindowName() == "before"; })) << x.WindowName();
  const std::vector<std::string> got = Lines(ReadFile(out));
  for (size_t i = 0; i < std::size(keys); ++i) {
    const auto& [xKey, name] = keys[i];
    const host::BiosKey want = *name                                ? *host::NamedKey(name)
                               : std::string_view(xKey) == "ssharp" ? host::CharacterKey(0xE1)
                                                                    : host::CharacterKey(0x84);
    char word[8];
    std::snprintf(word, sizeof word, "%04X", want);
    EXPECT_EQ(got.at(i).substr(0, 4), word) << xKey;
  }
}

// The program's own screens read from the terminal's cells match the
// headless text snapshots of the same keys; glyphs the program redefined
// for its logo show as block elements.
TEST(TerminalTest, TextScreensInTheTerminalMatchTheHeadlessTextSnapshots) {
  TempDir dir;
  const std::string samples = std::string(QUOLL_SOURCE_DIR) + "/samples/";
  const e2e::RunResult headless = e2e::RunShell(
      "cd " + Quote(dir.Path().string()) + " && " +
      Environment(dir, "QUOLL_DISPLAY=none QUOLL_KEYS=" +
                           Quote("{text selector.txt}{F1}{text help.txt}{Esc}{Esc}")) +
      Quote(QUOLL_BINARY) + " " + Quote(samples) + " >/dev/null 2>&1");
  ASSERT_EQ(headless.exitCode, 0);

  TmuxPane pane(
      dir, Environment(dir, "QUOLL_DISPLAY=terminal") + Quote(QUOLL_BINARY) + " " + Quote(samples));
  std::string redefined;
  for (const auto& g : driver::kRedefinedGlyphs) redefined += host::Cp437Glyph(g.code);
  // The first difference between the pane and a snapshot, "" for none.
  auto difference = [&](const std::string& snapshot) -> std::string {
    const std::vector<std::string> want = Lines(ReadFile(dir.Path() / snapshot));
    const std::vector<std::string> got = pane.Screen();
    if (want.empty()) return "no snapshot " + snapshot;
    for (size_t row = 0; row < 25; ++row) {
      const std::string w = row < want.size() ? want[row] : "";
      const std::string g = row < got.size() ? got[row] : "";
      const std::string where =
          snapshot + " row " + std::to_string(row) + ":\n  " + w + "\nshows:\n  " + g;
      // Character by character; a redefined glyph may show as a block.
      size_t i = 0, j = 0;
      while (i < w.size() || j < g.size()) {
        if (i >= w.size() || j >= g.size()) return where;
        const size_t i0 = i;
        const char32_t a = cp437::DecodeUtf8(w, i), b = cp437::DecodeUtf8(g, j);
        if (a == b) continue;
        const bool block = (b >= 0x2580 && b <= 0x259F) || b == U'•' || b == U' ';
        if (!block || redefined.find(w.substr(i0, i - i0)) == std::string::npos) return where;
      }
    }
    return "";
  };
  auto showsSnapshot = [&](const std::string& snapshot) {
    pane.WaitFor([&] { return difference(snapshot).empty(); });
    return difference(snapshot);
  };
  EXPECT_EQ(showsSnapshot("selector.txt"), "");
  pane.Keys("F1");
  EXPECT_EQ(showsSnapshot("help.txt"), "");
  // A larger terminal: drawn again, centred.
  pane.Tmux("resize-window -x 100 -y 31");
  const std::string top = Lines(ReadFile(dir.Path() / "help.txt")).at(0);
  EXPECT_TRUE(pane.WaitFor([&] {
    const std::vector<std::string> lines = pane.Screen();
    return lines.size() > 3 && lines[3] == std::string(10, ' ') + top;
  })) << pane.Tmux("capture-pane -p");
  pane.Keys("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pane.Keys("Escape");
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Ended(); }));
  EXPECT_EQ(pane.Status(), "0");
  pane.ExpectGivenBack();
}

// A key script types first, then the terminal's keyboard takes over.
TEST(TerminalTest, AKeyScriptTypesFirstThenTheKeyboardTakesOver) {
  TempDir dir;
  const std::string samples = std::string(QUOLL_SOURCE_DIR) + "/samples/";
  TmuxPane pane(dir, Environment(dir, "QUOLL_DISPLAY=terminal QUOLL_KEYS='{F1}'") +
                         Quote(QUOLL_BINARY) + " " + Quote(samples));
  ASSERT_TRUE(pane.WaitForText("Auswahlhilfe"));
  pane.Keys("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pane.Keys("Escape");
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Ended(); }));
  EXPECT_EQ(pane.Status(), "0");
  pane.ExpectGivenBack();
}

// Colours through a real terminal: every attribute's foreground and
// background (16 colours), blinking, every code page 437 character, the
// cursor where the BIOS put it.
TEST(TerminalTest, EveryCharacterAndAttributeShowsInTheTerminalsCells) {
  TempDir dir;
  TmuxPane pane(dir, Environment(dir, "QUOLL_DISPLAY=terminal") + ProbeCommand("Cells"));
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Show("#{cursor_x},#{cursor_y}") == "33,20"; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::vector<std::string> plain = pane.Screen();
  ASSERT_GE(plain.size(), 17u);
  for (int i = 0; i < 256; ++i) {
    const int row = i / 32;
    std::string line = plain[row];
    // The row's cells as UTF-8 characters.
    size_t at = 0;
    for (int c = 0; c < i % 32; ++c) cp437::DecodeUtf8(line, at);
    size_t end = at;
    if (at < line.size()) cp437::DecodeUtf8(line, end);
    const std::string shown = line.substr(at, end - at);
    const std::string want(host::Cp437Glyph(static_cast<uint8_t>(i)));
    // Trailing blanks (NUL, space, 0FFh's no-break space at a row's end) are cut.
    if (shown.empty()) {
      EXPECT_TRUE(want == " " || want == "\u00A0") << i;
    } else {
      EXPECT_EQ(shown, want) << "character " << i;
    }
  }
  // The attributes: the SGR of each 'X' cell from capture-pane -e, which
  // writes only what changes from one cell to the next, across lines too.
  struct Look {
    int fg = -1, bg = -1;
    bool blink = false;
  };
  std::vector<std::vector<Look>> looks;
  Look look;
  for (const std::string& line : pane.Screen(true)) {
    looks.emplace_back();
    for (size_t k = 0; k < line.size();) {
      if (line.compare(k, 2, "\x1b[") == 0) {
        const size_t m = line.find('m', k);
        ASSERT_NE(m, std::string::npos);
        std::stringstream params(line.substr(k + 2, m - k - 2));
        for (std::string p; std::getline(params, p, ';');) {
          const int v = p.empty() ? 0 : std::stoi(p);
          if (v == 0) look = Look{};
          if (v == 5) look.blink = true;
          if (v == 25) look.blink = false;
          if (v >= 30 && v <= 37) look.fg = v - 30;
          if (v >= 90 && v <= 97) look.fg = v - 90 + 8;
          if (v == 39) look.fg = -1;
          if (v >= 40 && v <= 47) look.bg = v - 40;
          if (v >= 100 && v <= 107) look.bg = v - 100 + 8;
          if (v == 49) look.bg = -1;
        }
        k = m + 1;
        continue;
      }
      cp437::DecodeUtf8(line, k);
      looks.back().push_back(look);
    }
  }
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  ASSERT_GE(looks.size(), 17u);
  for (int i = 0; i < 256; ++i) {
    const Look& l = looks[9 + i / 32].at(i % 32);
    const int f = i & 0x0F, b = (i >> 4) & 0x07;
    EXPECT_EQ(l.fg, (f & 8) + kAnsi[f & 7]) << "attribute " << i;
    EXPECT_EQ(l.bg, kAnsi[b]) << "attribute " << i;
    EXPECT_EQ(l.blink, (i & 0x80) != 0) << "attribute " << i;
  }
  EXPECT_EQ(pane.Show("#{cursor_flag}"), "1");
  pane.Keys("x");
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Ended(); }));
  EXPECT_EQ(pane.Status(), "0");
  pane.ExpectGivenBack();
}

// SIGTERM, SIGHUP and Ctrl-C end the program through its exit chain with
// 128 + the signal; the terminal comes back clean every time, also from a
// graphics screen and when the program does not get to end (SIGKILL has
// no handler, so only the fault signals are left: SIGSEGV).
TEST(TerminalTest, TheTerminalComesBackCleanOnEveryWayOut) {
  const std::string sample = std::string(QUOLL_SOURCE_DIR) + "/samples/sample.tif";
  struct Case {
    const char* name;
    std::function<void(const TmuxPane&, pid_t)> end;
    const char* status;
  };
  const Case cases[] = {
      {"SIGTERM", [](const TmuxPane&, pid_t pid) { kill(pid, SIGTERM); }, "143"},
      {"SIGHUP", [](const TmuxPane&, pid_t pid) { kill(pid, SIGHUP); }, "129"},
      {"Ctrl-C", [](const TmuxPane& p, pid_t) { p.Keys("C-c"); }, "130"},
      {"SIGSEGV", [](const TmuxPane&, pid_t pid) { kill(pid, SIGSEGV); }, "139"},
      {"picture, SIGTERM",
       [](const TmuxPane& p, pid_t pid) {
         p.Keys("x");
         // The picture shows, and the terminal's title names it.
         EXPECT_TRUE(p.WaitFor([&] {
           const std::string title = p.Show("#{pane_title}");
           return title.starts_with("QUOLL \u2013 C:\\") && title.ends_with("\\SAMPLE.TIF");
         })) << p.Show("#{pane_title}");
         EXPECT_TRUE(p.WaitFor([&] { return p.Screen().at(5).find("▀") != std::string::npos; }));
         kill(pid, SIGTERM);
       },
       "143"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TmuxPane pane(dir, Environment(dir, "QUOLL_DISPLAY=terminal QUOLL_MOUSE=1") +
                           Quote(QUOLL_BINARY) + " " + Quote(sample));
    ASSERT_TRUE(pane.WaitFor([&] { return pane.Show("#{mouse_sgr_flag}") == "1"; }));
    ASSERT_TRUE(pane.WaitForText("Bildinformationen"));
    EXPECT_EQ(pane.Show("#{alternate_on}"), "1");
    c.end(pane, pane.Pid());
    ASSERT_TRUE(pane.WaitFor([&] { return pane.Ended(); }));
    EXPECT_EQ(pane.Status(), c.status);
    pane.ExpectGivenBack();
  }
}

// With QUOLL_MOUSE=1 the terminal's SGR mouse reports move the int 33h
// pointer to the cell under it (text screens: 8 points per column and row)
// and press its buttons.
TEST(TerminalTest, MouseReportsReachTheMouseDriver) {
  TempDir dir;
  const std::filesystem::path out = dir.Path() / "mouse.txt";
  TmuxPane pane(dir, Environment(dir, "QUOLL_DISPLAY=terminal QUOLL_MOUSE=1 QUOLL_PROBE_OUT=" +
                                          Quote(out.string())) +
                         ProbeCommand("Mouse"));
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Show("#{mouse_sgr_flag}") == "1"; }));
  // What a terminal sends for a click on column 41, row 13 (counted from
  // 1), then for a motion to the top left cell.
  pane.Keys("-l " + Quote("\x1b[<0;41;13M\x1b[<0;41;13m") + " a");
  ASSERT_TRUE(pane.WaitFor([&] { return Lines(ReadFile(out)).size() >= 1; }));
  pane.Keys("-l " + Quote("\x1b[<35;1;1M") + " b");
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Ended(); }));
  EXPECT_EQ(pane.Status(), "0");
  EXPECT_EQ(Lines(ReadFile(out)), (std::vector<std::string>{"324 100 1", "4 4 0"}));
  pane.ExpectGivenBack();
}

// After the session the shell's screen shows what the program printed when
// it ended on an error or never waited, and nothing of a session that
// waited (for keys, or a slide show's seconds) and ended normally.
TEST(TerminalTest, WhatTheProgramPrintedIsShownAfterAnErrorOrARunThatNeverWaited) {
  const std::string samples = std::string(QUOLL_SOURCE_DIR) + "/samples/";
  struct Case {
    std::string arguments;
    const char* keys;
    const char* status;
    bool shown;
  };
  const Case cases[] = {
      {"/Xyz", "", "1", true},
      {"/?", "", "0", true},
      {Quote(samples), "Escape", "0", false},
      {"/W1 " + Quote(samples + "sample.tif"), "", "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    TempDir dir;
    TmuxPane pane(
        dir, Environment(dir, "QUOLL_DISPLAY=terminal") + Quote(QUOLL_BINARY) + " " + c.arguments);
    if (*c.keys) {
      ASSERT_TRUE(pane.WaitForText("SAMPLE   TIF"));
      pane.Keys(c.keys);
    }
    ASSERT_TRUE(pane.WaitFor([&] { return pane.Ended(); }));
    EXPECT_EQ(pane.Status(), c.status);
    pane.ExpectGivenBack();
    bool syntax = false, memory = false;
    for (const std::string& line : pane.Screen()) {
      syntax |= line.find("/NoMouse: Maus nicht aktivieren") != std::string::npos;
      memory |= line.find("Verfügbarer Speicher") != std::string::npos ||
                line.find("Graphikmodus") != std::string::npos;
    }
    EXPECT_EQ(syntax || memory, c.shown);
  }
}

}  // namespace
