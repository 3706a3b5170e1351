/*
 * Checks how environment variables become host settings: defaults, accepted values, and refusals
 * whose message has to point at the culprit. The variables come from a map behind a lookup
 * function, so the real environment plays no part in what ReadSettings is given. The choice of
 * display and the parsing of byte counts are also tested on their own, without a full read.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "host/settings.h"

namespace host {
namespace {

struct FakeEnv {
  std::map<std::string, std::string> vars;
  // The lookup refers to this object, so the object must outlive it, and later changes to vars
  // show through. Like getenv it returns null for an absent name, while a variable set to an empty
  // value gives an empty string.
  EnvLookup Lookup() const {
    return [this](const char* name) -> const char* {
      auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
  }
};

std::string TempDir() {
  const char* t = std::getenv("TMPDIR");
  std::string base = std::string(t && *t ? t : "/tmp") + "/quoll-settings-XXXXXX";
  // The buffer is changed in place to the directory's real name; a failure gives an empty string.
  return mkdtemp(base.data()) ? base : std::string();
}

TEST(SettingsTest, DefaultsAndGoodValues) {
  std::string dir = TempDir();
  FakeEnv env;
  // With only this variable set, the other settings must show their defaults, and the program
  // directory must be derived from it.
  env.vars = {{"XDG_CONFIG_HOME", dir + "/config"}};
  HostSettings s;
  std::string error;
  ASSERT_TRUE(ReadSettings(env.Lookup(), s, error)) << error;
  EXPECT_EQ(s.display, DisplayChoice::kAuto);
  EXPECT_FALSE(s.hasScript);
  EXPECT_EQ(s.config.adapter, 9);
  EXPECT_FALSE(s.mouse.has_value());
  EXPECT_EQ(s.scale, ScaleChoice::kSharp);
  EXPECT_EQ(s.config.programDir, dir + "/config/quoll");
  struct stat st {};
  EXPECT_EQ(stat((dir + "/config/quoll").c_str(), &st), 0);  // created

  std::ofstream(dir + "/keys.txt") << "{Esc}\n{wait 5}";
  env.vars = {{"QUOLL_DISPLAY", "none"},
              {"QUOLL_KEYS_FILE", dir + "/keys.txt"},
              {"QUOLL_ADAPTER", "ET4000"},
              {"QUOLL_HEAP", "64M"},
              {"QUOLL_MOUSE", "1"},
              {"QUOLL_SCALE", "smooth"},
              {"QUOLL_DRIVES", "D=" + dir + ";e=/"},
              {"QUOLL_HOME", dir + "/h"},
              {"QUOLL_LPT1", "|lpr"},
              {"QUOLL_COM2", dir + "/com2.out"}};
  // Starts from fresh settings so that nothing from the first read can satisfy the checks below.
  s = HostSettings();
  ASSERT_TRUE(ReadSettings(env.Lookup(), s, error)) << error;
  EXPECT_EQ(s.display, DisplayChoice::kNone);
  ASSERT_TRUE(s.hasScript);
  // One step for the key and one for the wait; the line break between them adds none.
  EXPECT_EQ(s.script.steps.size(), 2u);
  EXPECT_EQ(s.config.adapter, 2);
  // The suffix M multiplies by 2 to the 20th: 64M is 67108864 bytes.
  EXPECT_EQ(s.config.heapBytes, 64u << 20);
  // An optional without a value does not equal true, so this also proves that the mouse setting
  // was filled in.
  EXPECT_EQ(s.mouse, true);
  EXPECT_EQ(s.scale, ScaleChoice::kSmooth);
  // Semicolons separate the drives, and the lower-case "e" is stored as "E".
  EXPECT_EQ(s.config.drives, (std::map<char, std::string>{{'D', dir}, {'E', "/"}}));
  EXPECT_EQ(s.config.programDir, dir + "/h");
  EXPECT_EQ(s.config.deviceSinks.at("LPT1"), "|lpr");
  EXPECT_EQ(s.config.deviceSinks.at("COM2"), dir + "/com2.out");
}

// The default never picks the terminal for a run without one, nor for a
// scripted run (tests, the README's headless example).
TEST(SettingsTest, DisplayChoiceOfTheDefault) {
  struct Case {
    DisplayChoice wanted;
    bool display, terminal, script;
    DisplayChoice got;
  };
  // Auto takes a window if there is a display, else the terminal if there is one and no script
  // runs, else nothing. An explicit choice stays as it is, even when what it needs is absent.
  const Case cases[] = {
      {DisplayChoice::kAuto, true, true, false, DisplayChoice::kWindow},
      {DisplayChoice::kAuto, false, true, false, DisplayChoice::kTerminal},
      {DisplayChoice::kAuto, false, true, true, DisplayChoice::kNone},
      {DisplayChoice::kAuto, false, false, false, DisplayChoice::kNone},
      {DisplayChoice::kTerminal, true, false, true, DisplayChoice::kTerminal},
      {DisplayChoice::kNone, true, true, false, DisplayChoice::kNone},
      {DisplayChoice::kWindow, false, true, false, DisplayChoice::kWindow},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveDisplay(c.wanted, c.display, c.terminal, c.script), c.got)
        << static_cast<int>(c.wanted) << c.display << c.terminal << c.script;
  }
  FakeEnv env;
  env.vars = {{"QUOLL_DISPLAY", "terminal"}, {"QUOLL_HOME", TempDir() + "/home"}};
  HostSettings s;
  std::string error;
  ASSERT_TRUE(ReadSettings(env.Lookup(), s, error)) << error;
  EXPECT_EQ(s.display, DisplayChoice::kTerminal);
}

TEST(SettingsTest, BadValuesAreRefusedWithTheirName) {
  std::string dir = TempDir();
  // Each entry pairs a set of variables with a piece of text that the error must contain. Where
  // the name alone would not explain the refusal, the piece is the reason: "D=/;d=/" must say
  // "twice", since both letters mean the same drive.
  const std::pair<std::map<std::string, std::string>, const char*> cases[] = {
      {{{"QUOLL_DISPLAY", "tv"}}, "QUOLL_DISPLAY"},
      {{{"QUOLL_KEYS", "x{Nope}"}}, "unknown name {Nope}"},
      {{{"QUOLL_KEYS_FILE", dir + "/missing"}}, "QUOLL_KEYS_FILE"},
      {{{"QUOLL_KEYS", "a"}, {"QUOLL_KEYS_FILE", dir}}, "both"},
      {{{"QUOLL_ADAPTER", "17"}}, "QUOLL_ADAPTER"},
      {{{"QUOLL_ADAPTER", "s3"}}, "QUOLL_ADAPTER"},
      {{{"QUOLL_HEAP", "12X"}}, "QUOLL_HEAP"},
      {{{"QUOLL_HEAP", "0"}}, "QUOLL_HEAP"},
      {{{"QUOLL_MOUSE", "yes"}}, "QUOLL_MOUSE"},
      {{{"QUOLL_SCALE", "blurry"}}, "QUOLL_SCALE"},
      {{{"QUOLL_DRIVES", "D:/data"}}, "QUOLL_DRIVES"},
      {{{"QUOLL_DRIVES", "D=" + dir + "/none"}}, "no directory"},
      {{{"QUOLL_DRIVES", "Q=" + dir}}, "program directory"},
      {{{"QUOLL_DRIVES", "D=/;d=/"}}, "twice"},
      {{{"QUOLL_HOME", "/proc/quoll-cannot-be-here"}}, "QUOLL_HOME"},
      {{{"QUOLL_LPT2", "|"}}, "QUOLL_LPT2"},
  };
  for (const auto& [vars, message] : cases) {
    SCOPED_TRACE(message);
    FakeEnv env;
    env.vars = vars;
    // Keeps the program directory inside the test's own directory, except in the case that tests
    // this very setting.
    if (!env.vars.count("QUOLL_HOME")) env.vars["QUOLL_HOME"] = dir + "/home";
    HostSettings s;
    std::string error;
    EXPECT_FALSE(ReadSettings(env.Lookup(), s, error));
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

TEST(SettingsTest, ByteCounts) {
  EXPECT_EQ(ParseByteCount("100000"), 100000u);
  EXPECT_EQ(ParseByteCount("640K"), 640u * 1024);
  EXPECT_EQ(ParseByteCount("2g"), 2ull << 30);
  // Refused are a missing number, a sign, a fraction, extra letters, zero, and a product too large
  // for 64 bits: 99999999999G is about 1.07e20, above the limit of about 1.8e19.
  for (const char* bad : {"", "K", "-5M", "1.5M", "5MB", "0K", "99999999999G"}) {
    EXPECT_FALSE(ParseByteCount(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace host
