/*
 * Checks that ParseKeyScript turns a script into the expected list of steps, or refuses it with a
 * message that says what is wrong. Key and Cmd build the expected steps, and each test walks a
 * table of scripts.
 */
#include <gtest/gtest.h>

#include "host/key_script.h"

namespace host {
namespace {

using Kind = ScriptStep::Kind;

ScriptStep Key(BiosKey k) {
  ScriptStep s;
  s.key = k;
  return s;
}

// The meaning of a and b depends on the kind: milliseconds for a wait, the two distances for the
// mouse, 0 for left or 1 for right for a button, 1 for down or 0 for up for Shift.
ScriptStep Cmd(Kind kind, int64_t a = 0, int64_t b = 0, std::string file = "") {
  ScriptStep s;
  s.kind = kind;
  s.a = a;
  s.b = b;
  s.file = std::move(file);
  return s;
}

TEST(KeyScriptTest, ParsesTextNamesAndCommands) {
  struct Case {
    const char* script;
    std::vector<ScriptStep> steps;
  };
  // A doubled { types one brace and a } outside a name types itself, so {{a} gives three keys.
  // Line ends type nothing, and an empty script is valid and has no steps.
  const Case cases[] = {
      {"aZ", {Key(0x1E61), Key(0x155A)}},
      {"Größe", {Key(0x2247), Key(0x1372), Key(0x2794), Key(0x0CE1), Key(0x1265)}},
      {"{Esc}{Alt-F1}x{Enter}", {Key(0x011B), Key(0x6800), Key(0x2D78), Key(0x1C0D)}},
      {"{{a}", {Key(0x087B), Key(0x1E61), Key(0x0B7D)}},
      {"a\nb\r\n", {Key(0x1E61), Key(0x3062)}},
      {"{wait 1500}", {Cmd(Kind::kWait, 1500)}},
      {"{snap out/a.png}{text screen.txt}",
       {Cmd(Kind::kSnap, 0, 0, "out/a.png"), Cmd(Kind::kText, 0, 0, "screen.txt")}},
      {"{mouse -48 32}", {Cmd(Kind::kMouse, -48, 32)}},
      {"{press left}{release right}", {Cmd(Kind::kPress, 0), Cmd(Kind::kRelease, 1)}},
      {"{shift down}{Left}{shift up}", {Cmd(Kind::kShift, 1), Key(0x4B00), Cmd(Kind::kShift, 0)}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    KeyScript script;
    std::string error;
    ASSERT_TRUE(ParseKeyScript(c.script, script, error)) << error;
    EXPECT_EQ(script.steps, c.steps);
  }
}

TEST(KeyScriptTest, RefusesWhatItCannotType) {
  struct Case {
    const char* script;
    const char* message;  // part of the error
  };
  // Positions count from 1, so the brace after ab is character 3. A second { before the } leaves
  // the first one unclosed. A wait takes no minus sign and no unit, though mouse distances may be
  // negative.
  const Case cases[] = {
      {"ab{Bogus}", "character 3: unknown name {Bogus}"},
      {"{Esc", "without its }"},
      {"{a{Esc}}", "without its }"},
      {"{}", "empty braces"},
      {"{wait}", "wait MS"},
      {"{wait -5}", "milliseconds"},
      {"{wait 10ms}", "milliseconds"},
      {"{snap}", "snap FILE.png"},
      {"{mouse 1}", "mouse DX DY"},
      {"{press middle}", "left or right"},
      {"{shift left}", "down or up"},
      {"€", "code page 437"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    KeyScript script;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.script, script, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace host
