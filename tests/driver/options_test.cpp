/*
 * Feeds command lines to the parser and compares everything it sets with an expected record. The
 * parser writes to globals of the driver, the store and the dialogs, so Parse first resets them
 * and then gathers them into one Flags value. Lines that end the program run inside the test
 * machine, where the exit code is the result. The fixture puts the globals and hooks back for the
 * tests that follow.
 */
#include "driver/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "driver/slide_wait.h"
#include "store/keyboard.h"
#include "store/mouse_keys.h"
#include "store/scoped_hooks.h"
#include "store/test_machine.h"
#include "ui/menu_pointer.h"

// Cases name only the flags they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using testing_support::TestMachine;

struct Flags {
  bool quick = false, quiet = false, print = false, slide = false;
  // The value -2 means that no wait was given or its number was refused, and -1 is /w without a
  // number; from 0 on it is the number given.
  int32_t wait = -2;
  bool noScale = false, noVesa = false, noMouse = false, repeat = false, macro = false;
  std::string name;
  bool slideHook = false;

  bool operator==(const Flags&) const = default;
};

// Lets the test library print both records by field name when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Flags& f) {
  return os << "quick=" << f.quick << " quiet=" << f.quiet << " print=" << f.print
            << " slide=" << f.slide << " wait=" << f.wait << " noScale=" << f.noScale
            << " noVesa=" << f.noVesa << " noMouse=" << f.noMouse << " repeat=" << f.repeat
            << " macro=" << f.macro << " name=" << f.name << " slideHook=" << f.slideHook;
}

Flags Parse(const std::string& line) {
  driver::ResetOptions();
  // Puts the normal key reader back; otherwise the SlideWait hook set by one /w case would still
  // be seen in the next.
  store::KeyboardStartup();
  // The name starts out filled, so a line without a file name passes only if the parser empties
  // it.
  store::PString name = "vorher";
  driver::ParseCommandLine(line, name);
  return Flags{driver::QuickStart,
               driver::QuietStart,
               driver::PrintOnLoad,
               driver::SlideShow,
               driver::WaitSeconds,
               driver::NoScale,
               driver::NoVesa,
               store::NoMouse,
               driver::RepeatList,
               driver::RunMacro,
               name,
               store::ReadKeyHook == driver::SlideWait};
}

// The options parsed go back to their start-up values when a test ends;
// the hooks and the mouse switches that parsing sets, to what they were.
class ParseCommandLine : public ::testing::Test {
 protected:
  ~ParseCommandLine() override { driver::ResetOptions(); }

  testing_support::ScopedStoreHooks hooks_;
  testing_support::ScopedValue<bool> noMouse_{store::NoMouse};
  testing_support::ScopedValue<bool> dialogMouse_{ui::DialogMouseEnabled};
};

TEST_F(ParseCommandLine, EveryOptionInEitherCaseWithDashOrSlash) {
  TestMachine m;
  // The macro file must exist, because a missing one ends the program, as /mnichtda.mak does in
  // the next test.
  std::ofstream(m.Dir().Path() / "makro.mak") << "x";
  struct Case {
    std::string line;
    Flags expected;
  };
  // Later arguments win: /Q after /QQ takes quiet back, and b.tif replaces a.tif. The double blank
  // in "a.tif  /q" leaves the name empty. A bad or overflowing number after /W still gives a quick
  // start but no slide show, and /Nix is passed over without an error.
  const Case cases[] = {
      {"", {}},
      {"bild.tif", {.name = "bild.tif"}},
      {"/q bild.tif", {.quick = true, .name = "bild.tif"}},
      {"-Q", {.quick = true}},
      {"/QQ", {.quick = true, .quiet = true}},
      {"-qq", {.quick = true, .quiet = true}},
      {"/QQ /Q", {.quick = true}},
      {"/w", {.quick = true, .slide = true, .wait = -1, .slideHook = true}},
      {"-W5", {.quick = true, .slide = true, .wait = 5, .slideHook = true}},
      {"/w0", {.quick = true, .slide = true, .wait = 0, .slideHook = true}},
      {"/Wx", {.quick = true, .wait = -2}},
      {"/W5x", {.quick = true, .wait = -2}},
      {"/W99999999999", {.quick = true, .wait = -2}},
      {"/p", {.quick = true, .print = true}},
      {"-P", {.quick = true, .print = true}},
      {"/r", {.repeat = true}},
      {"-R", {.repeat = true}},
      {"/noscale -NoVesa /NOMOUSE", {.noScale = true, .noVesa = true, .noMouse = true}},
      {"-nOsCaLe", {.noScale = true}},
      {"/Nix", {}},
      {"/mmakro.mak", {.macro = true}},
      {"-MMAKRO.MAK", {.macro = true}},
      {"a.tif b.tif", {.name = "b.tif"}},
      {"a.tif  /q", {.quick = true}},
      {"@liste.lst /w3",
       {.quick = true, .slide = true, .wait = 3, .name = "@liste.lst", .slideHook = true}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.line), c.expected) << '"' << c.line << '"';
  Parse("/mmakro.mak");
  EXPECT_EQ(driver::MacroFileName, "makro.mak");
  Parse("/nomouse");
  EXPECT_FALSE(ui::DialogMouseEnabled);
}

TEST_F(ParseCommandLine, RefusedOptionsAndTheSyntaxEndTheProgram) {
  TestMachine m;
  struct Case {
    std::string line;
    int exitCode;
  };
  // Asking for the syntax ends with 0, a refused option with 1. For /M that covers a missing file,
  // no name at all and a name of 80 characters.
  const Case cases[] = {
      {"/?", 0},
      {"-h", 0},
      {"/H bild.tif", 0},
      {"/K3,4", 1},
      {"-x", 1},
      {"/", 1},
      {"/mnichtda.mak", 1},
      {"/M", 1},
      {"/M" + std::string(80, 'A'), 1},
  };
  for (const Case& c : cases) {
    int code = m.Run([&c] {
      driver::ResetOptions();
      store::PString name;
      driver::ParseCommandLine(c.line, name);
    });
    EXPECT_EQ(code, c.exitCode) << c.line;
  }
}

}  // namespace
