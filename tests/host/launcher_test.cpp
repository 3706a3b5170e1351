/*
 * Exercises the launcher from two sides. One test calls Launch inside this process with a lambda
 * as the program and looks at the arguments, environment and keys that reach it on the DOS side.
 * Another starts the built binary through the shell with one bad setting at a time and checks its
 * exit code and error text. Settings travel through environment variables, so they have to be in
 * place before the launcher starts.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/launcher.h"
#include "machine/dos.h"
#include "machine/keyboard.h"
#include "machine/machine.h"

namespace host {
namespace {

// Gives back the path of a new directory, or an empty string when mkdtemp fails. An unset and an
// empty TMPDIR both lead to /tmp.
std::string TempDir() {
  const char* t = std::getenv("TMPDIR");
  std::string base = std::string(t && *t ? t : "/tmp") + "/quoll-launch-XXXXXX";
  // mkdtemp replaces the XXXXXX inside the string's own buffer, so base holds the final name
  // afterwards.
  return mkdtemp(base.data()) ? base : std::string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LauncherTest, ArgumentsThatArePathsAndOptions) {
  std::string dir = TempDir();
  EXPECT_TRUE(IsHostPathArgument(dir));
  EXPECT_TRUE(IsHostPathArgument("bilder/neu.tif"));  // "/" after the first character
  EXPECT_TRUE(IsHostPathArgument("/etc"));            // exists
  // A slash in first place alone does not make a path: "/Q" counts as an option because it has no
  // later slash and names nothing that exists.
  for (const char* option : {"/Q", "-W5", "/NoScale", "/NOMOUSE", ""}) {
    EXPECT_FALSE(IsHostPathArgument(option)) << option;
  }
}

// Runs the launcher in this process with the given settings.
struct LaunchRun {
  // Starts at a value the test does not expect, so a run that never set it cannot pass for exit
  // code 3.
  int exitCode = -1;
  std::vector<std::string> arguments;
  std::string temp, tmp, comspec;
};

TEST(LauncherTest, ProgramGetsDosPathsAndItsEnvironmentAndTheUsedUpScriptEndsIt) {
  std::string dir = TempDir();
  std::ofstream(dir + "/picture.tif") << "II*";
  setenv("QUOLL_DISPLAY", "none", 1);
  setenv("QUOLL_HOME", (dir + "/home").c_str(), 1);
  // The script holds a single key: the first keyboard read gets it and the second finds the script
  // at its end.
  setenv("QUOLL_KEYS", "x", 1);
  setenv("TMPDIR", dir.c_str(), 1);
  std::string picture = dir + "/picture.tif", fresh = dir + "/fresh.tif";
  std::vector<std::string> args = {"quoll", picture, "/Q", "-W5", "/NoScale", fresh, "picture.tif"};
  // The pointers lead into the strings of args, which therefore must stay unchanged until Launch
  // is done.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());

  std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);  // the relative name is found in the current directory
  LaunchRun run;
  uint16_t key = 0;
  bool exitRoutineRan = false;
  testing::internal::CaptureStderr();
  run.exitCode = Launch(static_cast<int>(argv.size()), argv.data(), ProgramKind::kViewer, [&] {
    machine::Machine& m = machine::Machine::Current();
    m.Exits().Push([&] { exitRoutineRan = true; });
    run.arguments = m.Dos().Arguments();
    run.temp = m.Dos().GetEnv("TEMP");
    run.tmp = m.Dos().GetEnv("TMP");
    run.comspec = m.Dos().GetEnv("COMSPEC");
    machine::Registers r;
    m.Intr(0x16, r);
    key = r.ax;
    // Function 0 of INT 16h waits for a key. AX still holds the first key, whose high byte would
    // select another function.
    r.ax = 0;
    m.Intr(0x16, r);  // nothing left to type
    return 0;
  });
  std::string err = testing::internal::GetCapturedStderr();
  std::filesystem::current_path(cwd);
  for (const char* name : {"QUOLL_DISPLAY", "QUOLL_HOME", "QUOLL_KEYS"}) unsetenv(name);

  // Scan code 0x2D of the X key in the high byte, ASCII 0x78 for "x" in the low byte.
  EXPECT_EQ(key, 0x2D78);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_TRUE(exitRoutineRan);
  EXPECT_NE(err.find("used up"), std::string::npos);
  // Seven entries went in; the program name is not passed on.
  ASSERT_EQ(run.arguments.size(), 6u);
  EXPECT_EQ(run.arguments[5], run.arguments[0]);
  EXPECT_EQ(run.arguments[0].rfind("C:\\", 0), 0u) << run.arguments[0];
  EXPECT_NE(run.arguments[0].find("\\PICTURE.TIF"), std::string::npos) << run.arguments[0];
  EXPECT_EQ(run.arguments[1], "/Q");
  EXPECT_EQ(run.arguments[2], "-W5");
  EXPECT_EQ(run.arguments[3], "/NoScale");
  // This file does not exist, yet its name is translated because it has slashes after the first
  // character.
  EXPECT_NE(run.arguments[4].find("\\FRESH.TIF"), std::string::npos) << run.arguments[4];
  // TEMP is the DOS name of the host's TMPDIR: the picture's directory.
  EXPECT_EQ(run.temp + "\\PICTURE.TIF", run.arguments[0]);
  EXPECT_EQ(run.tmp, run.temp);
  EXPECT_EQ(run.comspec, "C:\\COMMAND.COM");
}

TEST(LauncherTest, BadSettingsEndTheBinaryWithCode2BeforeTheProgramRuns) {
  std::string dir = TempDir();
  const std::pair<const char*, const char*> cases[] = {
      {"QUOLL_KEYS='ab{Bogus}'", "{Bogus}"},
      {"QUOLL_ADAPTER=et9000", "QUOLL_ADAPTER"},
      {"QUOLL_HEAP=lots", "QUOLL_HEAP"},
      {"QUOLL_DISPLAY=terminal", "QUOLL_DISPLAY=terminal: standard input is no terminal"},
      {"QUOLL_DISPLAY=window", "QUOLL_DISPLAY=window"},  // no display to open
  };
  for (const auto& [setting, message] : cases) {
    SCOPED_TRACE(setting);
    // env applies assignments from left to right, so a QUOLL_DISPLAY in the setting overrides the
    // earlier "none". The shell strips the quotes around the key script, and /dev/null ensures
    // that standard input is no terminal.
    std::string cmd =
        std::string("env -u DISPLAY -u WAYLAND_DISPLAY QUOLL_DISPLAY=none QUOLL_HOME=") + dir +
        "/home " + setting + " " + QUOLL_BINARY + " </dev/null >" + dir + "/out 2>" + dir + "/err";
    int status = std::system(cmd.c_str());
    // The exit code in the status means something only if the shell ended normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(ReadFile(dir + "/out"), "");
    EXPECT_NE(ReadFile(dir + "/err").find(message), std::string::npos) << ReadFile(dir + "/err");
  }
}

}  // namespace
}  // namespace host
