// The set-up dialog through the real quoll binary with no display: F6 in
// the file selector writes the configuration into the program directory,
// the next start uses it without asking, and an outdated file runs the
// dialog at start-up.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "display/adapters.h"
#include "store/test_machine.h"

namespace {

namespace fs = std::filesystem;

class SetupFromTheShell : public ::testing::Test {
 protected:
  SetupFromTheShell() {
    fs::create_directories(Home());
    fs::create_directories(dir_.Path() / "pics");
    display::BuiltInModes(display::kTsengEt4000, &rows_);
  }
  fs::path Home() const { return dir_.Path() / "home"; }
  fs::path ConfigFile() const { return Home() / "quoll.cfg"; }
  fs::path Snapshot() const { return dir_.Path() / "screen.txt"; }

  int Run(const std::string& keys) {
    const fs::path pics = dir_.Path() / "pics";
    std::string command = "cd '" + pics.string() +
                          "' && env QUOLL_DISPLAY=none QUOLL_ADAPTER=et4000 QUOLL_KEYS='" + keys +
                          "' QUOLL_DRIVES='D=" + pics.string() + "' QUOLL_HOME='" +
                          Home().string() + "' '" QUOLL_BINARY "' >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Screen() const {
    std::ifstream in(Snapshot());
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<uint8_t> ConfigBytes() const {
    std::ifstream in(ConfigFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Keys that accept every mode but switch the last one off.
  std::string ModeAnswers() const {
    std::string keys;
    for (int i = 0; i + 1 < rows_; ++i) keys += "{Enter}";
    return keys + "N";
  }

  testing_support::TempDir dir_;
  uint16_t rows_ = 0;
};

TEST_F(SetupFromTheShell, F6WritesTheConfigurationThatTheNextStartUses) {
  // F6, "Konfiguration ändern" yes, the adapter list (the machine answers
  // as a plain VGA; ET4000 is two rows down), the modes, no printer, a key;
  // Esc leaves the selector.
  const std::string keys = "{F6}{Enter}{text " + Snapshot().string() + "}{Down}{Down}{Enter}" +
                           ModeAnswers() + "{Enter}{Enter}{Esc}";
  ASSERT_EQ(Run(keys), 0);
  EXPECT_NE(Screen().find("VGA-Chip/BIOS"), std::string::npos) << Screen();
  EXPECT_NE(Screen().find("QUOLL Pro Konfiguration"), std::string::npos);
  std::vector<uint8_t> written = ConfigBytes();
  ASSERT_EQ(written.size(), config::kConfigRecordSize);
  config::ConfigBytes bytes;
  std::copy(written.begin(), written.end(), bytes.begin());
  config::ConfigRecord record;
  ASSERT_TRUE(config::DecodeConfigRecord(bytes, record));
  EXPECT_EQ(record.adapter, display::kTsengEt4000);
  EXPECT_EQ(record.modeWords[rows_ - 1], 0);
  EXPECT_NE(record.modeWords[0], 0);

  // The next start selects the ET4000 and asks nothing: Esc alone leaves
  // the selector, the file stays as it was.
  EXPECT_EQ(Run("{Esc}"), 0);
  EXPECT_EQ(ConfigBytes(), written);

  // "N" to the question leaves the dialog closed.
  EXPECT_EQ(Run("{F6}N{Esc}"), 0);
  EXPECT_EQ(ConfigBytes(), written);
}

TEST_F(SetupFromTheShell, AnOutdatedFileRunsTheDialogAtStartUp) {
  config::ConfigRecord old;
  old.version = "5.40";
  old.adapter = display::kTsengEt4000;
  config::ConfigBytes bytes = config::EncodeConfigRecord(old);
  std::ofstream(ConfigFile(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const std::string keys =
      "{text " + Snapshot().string() + "}{Enter}" + ModeAnswers() + "{Enter}{Enter}{Esc}";
  ASSERT_EQ(Run(keys), 0);
  EXPECT_NE(Screen().find("VGA-Chip/BIOS"), std::string::npos) << Screen();
  std::vector<uint8_t> written = ConfigBytes();
  ASSERT_EQ(written.size(), config::kConfigRecordSize);
  EXPECT_EQ(std::string(written.begin() + 1, written.begin() + 5), "5.49");
}

}  // namespace
