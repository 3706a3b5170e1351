// The window front end on a virtual X server of its own (Xvfb).
#include <gtest/gtest.h>

#ifdef QUOLL_HAVE_SDL2

#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <string>

#include "configured_home.h"
#include "host/png.h"
#include "host/window.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/vga.h"
#include "store/services.h"

namespace host {
namespace {

// Starts Xvfb on a free display for the window tests and stops it after them.
class WindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it is ready.
    std::string number;
    char c;
    for (;;) {
      ssize_t n = read(fds[0], &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  static void TearDownTestSuite() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  static inline pid_t pid_ = -1;
};

#if defined(__SANITIZE_ADDRESS__)
struct LeakCheckPause {
  LeakCheckPause() { __lsan_disable(); }
  ~LeakCheckPause() { __lsan_enable(); }
};
#else
struct LeakCheckPause {
  LeakCheckPause() {}
  ~LeakCheckPause() {}
};
#endif

// A window on the machine, made its host; the display libraries' own
// allocations at set-up are left out of the leak check.
std::unique_ptr<WindowFrontEnd> OpenWindow(machine::Machine& m,
                                           ScaleChoice scale = ScaleChoice::kSharp) {
  std::string error;
  std::unique_ptr<WindowFrontEnd> window;
  {
    LeakCheckPause pause;
    window = WindowFrontEnd::Open(m, std::nullopt, error, scale);
  }
  EXPECT_TRUE(window) << error;
  if (window) m.SetHost(window.get());
  return window;
}

machine::MachineConfig WindowConfig() {
  machine::MachineConfig c;
  c.heapBytes = 1 << 20;
  c.clock = machine::Clock::Kind::kReal;
  c.mousePresent = true;
  return c;
}

void PushKey(SDL_Scancode scan, SDL_Keycode sym, uint16_t mod, const char* text) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = scan;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
  if (text) {
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    SDL_strlcpy(t.text.text, text, sizeof t.text.text);
    SDL_PushEvent(&t);
  }
  SDL_Event up = e;
  up.type = SDL_KEYUP;
  up.key.state = SDL_RELEASED;
  SDL_PushEvent(&up);
}

// Whether each window pixel shows the frame pixel under it (nearest pixel,
// one source pixel of slack at the edges of scaled pixels).
bool ShowsFrame(const machine::Frame& shown, const machine::Frame& frame, std::string& where) {
  double aspect = frame.displayAspect;
  int w = shown.width, h = shown.height;
  int pw = w, ph = h, px = 0, py = 0;
  if (w > h * aspect) {
    pw = static_cast<int>(h * aspect + 0.5);
    px = (w - pw) / 2;
  } else {
    ph = static_cast<int>(w / aspect + 0.5);
    py = (h - ph) / 2;
  }
  for (int y = py + 1; y < py + ph - 1; ++y) {
    for (int x = px + 1; x < px + pw - 1; ++x) {
      uint32_t p = shown.pixels[static_cast<size_t>(y) * w + x];
      int sx = (x - px) * frame.width / pw, sy = (y - py) * frame.height / ph;
      bool match = false;
      for (int dy = -1; dy <= 1 && !match; ++dy) {
        for (int dx = -1; dx <= 1 && !match; ++dx) {
          int fx = std::clamp(sx + dx, 0, frame.width - 1),
              fy = std::clamp(sy + dy, 0, frame.height - 1);
          match = frame.pixels[static_cast<size_t>(fy) * frame.width + fx] == p;
        }
      }
      if (!match) {
        where = "window pixel " + std::to_string(x) + "," + std::to_string(y);
        return false;
      }
    }
  }
  return true;
}

TEST_F(WindowTest, TypedKeysReachInt16AndTheWindowShowsTheScreenAndClosingEndsTheProgram) {
  machine::Machine m(WindowConfig());
  std::string error;
  std::unique_ptr<WindowFrontEnd> window;
  {
    // The display libraries keep a few allocations of their set-up for the
    // life of the process (D-Bus, the GL driver); they are none of ours.
    LeakCheckPause pause;
    window = WindowFrontEnd::Open(m, std::nullopt, error);
  }
  ASSERT_TRUE(window) << error;
  m.SetHost(window.get());

  PushKey(SDL_SCANCODE_Z, SDLK_z, 0, "z");         // the key right of left Shift on a US keyboard
  PushKey(SDL_SCANCODE_APOSTROPHE, 0xE4, 0, "ä");  // where a German keyboard has Ä
  PushKey(SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT, nullptr);  // Alt-F1
  PushKey(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, nullptr);
  PushKey(SDL_SCANCODE_X, SDLK_x, KMOD_LALT, "x");  // Alt-X: the text that follows is not typed
  PushKey(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, "8");
  // Alt held, 1 3 2 on the keypad, Alt let go: character 132, ä.
  for (SDL_Scancode digit : {SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_2}) {
    PushKey(digit, SDLK_UNKNOWN, KMOD_LALT | KMOD_NUM, nullptr);
  }
  SDL_Event altUp{};
  altUp.type = SDL_KEYUP;
  altUp.key.keysym.scancode = SDL_SCANCODE_LALT;
  altUp.key.keysym.sym = SDLK_LALT;
  SDL_PushEvent(&altUp);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.xrel = 12;
  motion.motion.yrel = -5;
  SDL_PushEvent(&motion);

  std::vector<uint16_t> keys;
  int16_t mickeysX = 0, mickeysY = 0;
  bool exitRoutineRan = false;
  machine::Frame frame, shown;
  int code = m.Run([&] {
    m.Exits().Push([&] { exitRoutineRan = true; });
    for (int i = 0; i < 7; ++i) {
      machine::Registers r;
      m.Intr(0x16, r);
      keys.push_back(r.ax);
    }
    machine::Registers r;
    r.ax = 0x000B;
    m.Intr(0x33, r);
    mickeysX = static_cast<int16_t>(r.cx);
    mickeysY = static_cast<int16_t>(r.dx);
    // Put the keys on the text screen, then compare what the window shows
    // with the screen as a snapshot renders it.
    for (size_t i = 0; i < keys.size(); ++i) {
      m.Mem().Write8(0xB8000 + 2 * static_cast<uint32_t>(i), static_cast<uint8_t>(keys[i]));
      m.Mem().Write8(0xB8001 + 2 * static_cast<uint32_t>(i), 0x1E);
    }
    machine::Registers cursor;
    cursor.ax = 0x0100;  // cursor off: a snapshot never shows it, the window would
    cursor.cx = 0x2000;
    m.Intr(0x10, cursor);
    shown = window->Capture();
    m.Adapter().RenderFrame(frame);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    for (;;) {
      r.ax = 0;
      m.Intr(0x16, r);
    }
    return 1;
  });
  EXPECT_EQ(code, kExitWindowClosed);
  EXPECT_TRUE(exitRoutineRan);
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x2C7A, 0x2884, 0x6800, 0x7300, 0x2D00, 0x4838, 0x0084}));
  EXPECT_EQ(mickeysX, 12);
  EXPECT_EQ(mickeysY, -5);
  ASSERT_GT(frame.width, 0);
  ASSERT_GT(shown.width, 0);
  std::set<uint32_t> colours(frame.pixels.begin(), frame.pixels.end());
  EXPECT_GE(colours.size(), 3u);  // the keys in yellow on blue, the black screen
  std::string where;
  EXPECT_TRUE(ShowsFrame(shown, frame, where)) << where;
  m.SetHost(nullptr);
}

// Graphics modes of every depth show in the window as a snapshot renders
// them: the VESA board's 4-bit planar, 8-bit, 15-, 16- and 24-bit modes and
// the VGA's mode 13h, each filled with a pattern through the A000h window.
TEST_F(WindowTest, GraphicsModesOfEveryDepthShowAsTheSnapshotRendersThem) {
  machine::Machine m(WindowConfig());
  std::string error;
  std::unique_ptr<WindowFrontEnd> window;
  {
    LeakCheckPause pause;
    window = WindowFrontEnd::Open(m, std::nullopt, error);
  }
  ASSERT_TRUE(window) << error;
  m.SetHost(window.get());
  struct Case {
    uint16_t mode;
    bool vesa;
  };
  const Case cases[] = {{0x13, false}, {0x102, true}, {0x101, true},
                        {0x110, true}, {0x111, true}, {0x112, true}};
  for (const Case& c : cases) {
    machine::Registers r;
    if (c.vesa) {
      r.ax = 0x4F02;
      r.bx = c.mode;
    } else {
      r.ax = c.mode;
    }
    m.Intr(0x10, r);
    if (c.vesa) {
      ASSERT_EQ(r.ax, 0x004F) << std::hex << c.mode;
    }
    // The first 64 KB of the window: bytes that vary along and across rows,
    // so that any misplaced or miscoloured pixel shows.
    std::vector<uint8_t> pattern(0x10000);
    for (size_t i = 0; i < pattern.size(); ++i) {
      pattern[i] = static_cast<uint8_t>(i * 7 + (i >> 9) * 13);
    }
    if (c.mode == 0x102) {
      // Planar: a different pattern in each plane, through the map mask.
      for (int plane = 0; plane < 4; ++plane) {
        m.OutW(0x3C4, static_cast<uint16_t>((1 << plane) << 8 | 0x02));
        std::rotate(pattern.begin(), pattern.begin() + 37, pattern.end());
        m.Mem().WriteBlock(0xA0000, pattern.data(), pattern.size());
      }
      m.OutW(0x3C4, 0x0F02);
    } else {
      m.Mem().WriteBlock(0xA0000, pattern.data(), pattern.size());
    }
    machine::Frame frame;
    m.Adapter().RenderFrame(frame);
    machine::Frame shown = window->Capture();
    std::set<uint32_t> colours(frame.pixels.begin(), frame.pixels.end());
    EXPECT_GE(colours.size(), 8u) << std::hex << c.mode;
    std::string where;
    EXPECT_TRUE(ShowsFrame(shown, frame, where)) << std::hex << c.mode << ": " << where;
  }
  m.SetHost(nullptr);
}

// F11 and Alt+Enter belong to the window (full screen on and off) and never
// reach the program; the title names the program and the image it shows.
TEST_F(WindowTest, FullScreenKeysAndTheTitle) {
  // Titles and full screen make the X libraries keep allocations of their own.
  LeakCheckPause pause;
  machine::Machine m(WindowConfig());
  std::unique_ptr<WindowFrontEnd> window = OpenWindow(m);
  ASSERT_TRUE(window);
  std::vector<bool> full;
  std::vector<std::string> titles;
  m.Run([&] {
    auto pump = [&] {
      for (int i = 0; i < 5; ++i) window->Idle(machine::IdleKind::kKeyPoll);
    };
    pump();
    titles.push_back(window->Title());
    store::SetAppTitle("C:\\BILDER\\URLAUB.TIF");
    pump();
    titles.push_back(window->Title());
    PushKey(SDL_SCANCODE_F11, SDLK_F11, 0, nullptr);
    pump();
    full.push_back(window->FullScreen());
    PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, nullptr);
    pump();
    full.push_back(window->FullScreen());
    store::SetAppTitle("");
    pump();
    titles.push_back(window->Title());
    return 0;
  });
  EXPECT_EQ(full, (std::vector<bool>{true, false}));
  EXPECT_EQ(m.Keyboard().BufferedKeys(), 0);
  EXPECT_EQ(titles,
            (std::vector<std::string>{"QUOLL", "QUOLL \u2013 C:\\BILDER\\URLAUB.TIF", "QUOLL"}));
  m.SetHost(nullptr);
}

// Where no whole factor fits (320 x 200 shown at 4:3), QUOLL_SCALE=smooth
// blends neighbouring pixels; sharp shows only the screen's own colours.
TEST_F(WindowTest, SmoothScalingBlendsWhereSharpScalingKeepsThePixels) {
  for (ScaleChoice scale : {ScaleChoice::kSharp, ScaleChoice::kSmooth}) {
    machine::Machine m(WindowConfig());
    std::unique_ptr<WindowFrontEnd> window = OpenWindow(m, scale);
    ASSERT_TRUE(window);
    machine::Registers r;
    r.ax = 0x13;
    m.Intr(0x10, r);
    std::vector<uint8_t> stripes(320 * 200);
    for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = (i / 320) % 2 ? 15 : 1;
    m.Mem().WriteBlock(0xA0000, stripes.data(), stripes.size());
    machine::Frame frame;
    m.Adapter().RenderFrame(frame);
    const machine::Frame shown = window->Capture();
    const std::set<uint32_t> own(frame.pixels.begin(), frame.pixels.end());
    size_t blended = 0;
    for (uint32_t p : shown.pixels) blended += p != 0 && !own.count(p);
    if (scale == ScaleChoice::kSharp) {
      EXPECT_EQ(blended, 0u);
    } else {
      EXPECT_GT(blended, 0u);
    }
    m.SetHost(nullptr);
  }
}

// A program that ends on an error keeps the window until a key; a normal
// end does not wait.
TEST_F(WindowTest, AnErrorEndKeepsTheWindowUntilAKey) {
  // Titles and full screen make the X libraries keep allocations of their own.
  LeakCheckPause pause;
  machine::Machine m(WindowConfig());
  std::unique_ptr<WindowFrontEnd> window = OpenWindow(m);
  ASSERT_TRUE(window);
  m.Mem().Write8(0xB8000, 'F');
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  PushKey(SDL_SCANCODE_A, SDLK_a, 0, "a");
  window->ProgramEnded(0);  // returns at once, the key stays queued
  EXPECT_GT(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 0);
  window->ProgramEnded(1);  // takes the key and returns
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 0);
  m.SetHost(nullptr);
}

// A key script drives the window as it drives the run without a display,
// through the main menu too, and the run ends by itself.
TEST_F(WindowTest, AKeyScriptDrivesTheMenuInTheWindowAsWithoutADisplay) {
  char base[] = "/tmp/qwXXXXXX";
  ASSERT_TRUE(mkdtemp(base));
  const std::string dir = base;
  auto run = [&](const char* display) {
    const std::string d = dir + "/" + display;
    testing_support::ConfigureHome(d);
    const std::string command =
        "mkdir -p " + d + " && cd " + d +
        " && env ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 QUOLL_DISPLAY=" + display +
        " QUOLL_MOUSE=1 QUOLL_HOME=" + d + " TMPDIR=" + d + " QUOLL_KEYS='{snap " + d +
        "/view.png}{Enter}{snap " + d + "/menu.png}{Esc}{Esc}' timeout 120 " + QUOLL_BINARY +
        " /Q " + QUOLL_SOURCE_DIR + "/samples/sample.tif >/dev/null 2>>" + dir + "/err";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run("none"), 0);
  EXPECT_EQ(run("window"), 0);
  for (const char* snap : {"view.png", "menu.png"}) {
    machine::Frame none, shownInWindow;
    ASSERT_TRUE(ReadPng(dir + "/none/" + snap, none)) << snap;
    ASSERT_TRUE(ReadPng(dir + "/window/" + snap, shownInWindow)) << snap;
    EXPECT_TRUE(none.pixels == shownInWindow.pixels) << snap;
  }
  machine::Frame view, menu;
  ASSERT_TRUE(ReadPng(dir + "/none/view.png", view));
  ASSERT_TRUE(ReadPng(dir + "/none/menu.png", menu));
  EXPECT_FALSE(view.pixels == menu.pixels) << "the menu did not open";
  std::filesystem::remove_all(dir);
}

// The real program in a window, typed into by a key script: its screen is
// the one the same run without a display shows, and ending the process the
// way a desktop closes a window (SIGTERM) ends it through its exit chain.
TEST_F(WindowTest, TheProgramInAWindowShowsWhatItShowsWithoutADisplay) {
  // A directory name that fits 8.3, so that its DOS name (which the
  // selector shows in its frame) cannot change between the two runs while
  // other tests add and remove long-named folders beside it.
  char base[] = "/tmp/qwXXXXXX";
  ASSERT_TRUE(mkdtemp(base));
  std::string dir = base;
  testing_support::ConfigureHome(dir + "/home");
  // The display libraries SDL loads leave allocations behind that the leak
  // checker reports from modules already unloaded, where no suppression can
  // name them; the window run is checked without it, the headless run with it.
  auto command = [&](const char* display, const std::string& snap) {
    std::string leakCheck =
        std::string(display) == "window" ? " ASAN_OPTIONS=detect_leaks=0:abort_on_error=1" : "";
    // No mouse in either run: the pointer the X server moves over a window
    // would show in the window's text screen only.
    return "cd " + dir + " && exec env" + leakCheck + " QUOLL_DISPLAY=" + display +
           " QUOLL_MOUSE=0 QUOLL_HOME=" + dir + "/home TMPDIR=" + dir +
           " QUOLL_KEYS='{wait 200}{snap " + snap + "}' " + QUOLL_BINARY + " /W >/dev/null 2>>" +
           dir + "/err";
  };
  // Without a display the used-up script ends the run.
  int status = std::system(command("none", dir + "/none.png").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);

  // In the window the keyboard takes over once the script is used up, so
  // the window is closed as soon as the snapshot is there.
  std::string windowCommand = command("window", dir + "/window.png");
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", windowCommand.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  machine::Frame window;
  bool snapped = false;
  for (int i = 0; i < 600 && !snapped; ++i) {  // up to a minute on a busy machine
    usleep(100000);
    snapped = ReadPng(dir + "/window.png", window);
  }
  kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
  ASSERT_TRUE(snapped);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitWindowClosed);

  machine::Frame none;
  ASSERT_TRUE(ReadPng(dir + "/none.png", none));
  EXPECT_EQ(window.width, none.width);
  EXPECT_EQ(window.height, none.height);
  EXPECT_TRUE(window.pixels == none.pixels);
  std::set<uint32_t> colours(none.pixels.begin(), none.pixels.end());
  EXPECT_GE(colours.size(), 3u);
}

}  // namespace
}  // namespace host

#endif  // QUOLL_HAVE_SDL2
