// The set-up dialog through the real quoll binary with no display: a first
// start runs it and writes the configuration into the program directory,
// the next start uses it without asking, F6 in the file selector changes
// it, an outdated file runs the dialog at start-up, and [T] in the mode
// list shows the test screen of a mode.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "config/mode_test.h"
#include "display/adapters.h"
#include "host/png.h"
#include "machine/frame.h"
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
  std::string TextSnap(const std::string& name) const {
    return "{text " + (dir_.Path() / (name + ".txt")).string() + "}";
  }

  int Run(const std::string& keys, const std::string& adapter = "et4000") {
    const fs::path pics = dir_.Path() / "pics";
    std::string command =
        "cd '" + pics.string() + "' && env QUOLL_DISPLAY=none QUOLL_ADAPTER=" + adapter +
        " QUOLL_KEYS='" + keys + "' QUOLL_DRIVES='D=" + pics.string() + "' QUOLL_HOME='" +
        Home().string() + "' TMPDIR='" + pics.string() + "' '" QUOLL_BINARY "' >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Text(const std::string& name) const {
    std::ifstream in(dir_.Path() / (name + ".txt"));
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<uint8_t> ConfigBytes() const {
    std::ifstream in(ConfigFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  config::ConfigRecord Written() const {
    std::vector<uint8_t> written = ConfigBytes();
    config::ConfigRecord record;
    EXPECT_EQ(written.size(), config::kConfigRecordSize);
    if (written.size() != config::kConfigRecordSize) return record;
    config::ConfigBytes bytes;
    std::copy(written.begin(), written.end(), bytes.begin());
    EXPECT_TRUE(config::DecodeConfigRecord(bytes, record));
    return record;
  }
  // Keys that accept every ET4000 mode but switch the last one off.
  std::string ModeAnswers() const {
    std::string keys;
    for (int i = 0; i + 1 < rows_; ++i) keys += "{Enter}";
    return keys + "N";
  }
  // The adapter list with the ET4000 chosen (the machine answers as a
  // plain VGA; ET4000 is two rows down), the modes, no printer, a key.
  std::string Et4000Dialog() const {
    return "{Down}{Down}{Enter}" + ModeAnswers() + "{Enter}{Enter}";
  }

  testing_support::TempDir dir_;
  uint16_t rows_ = 0;
};

TEST_F(SetupFromTheShell, AFirstStartRunsTheDialogAndTheNextStartUsesWhatItWrote) {
  // No configuration: the dialog comes first, then the file selector with
  // its help box, which a key closes; Esc leaves the selector.
  const std::string keys = TextSnap("dialog") + Et4000Dialog() + TextSnap("help") + "{Esc}" +
                           TextSnap("selector") + "{Esc}";
  ASSERT_EQ(Run(keys), 0);
  EXPECT_NE(Text("dialog").find("VGA-Chip/BIOS"), std::string::npos) << Text("dialog");
  EXPECT_NE(Text("dialog").find("QUOLL Pro Konfiguration"), std::string::npos);
  EXPECT_NE(Text("help").find("Auswahlhilfe"), std::string::npos) << Text("help");
  EXPECT_EQ(Text("selector").find("Auswahlhilfe"), std::string::npos) << Text("selector");
  const config::ConfigRecord record = Written();
  EXPECT_EQ(record.version, "5.49");
  EXPECT_EQ(record.adapter, display::kTsengEt4000);
  EXPECT_EQ(record.modeWords[rows_ - 1], 0);
  EXPECT_NE(record.modeWords[0], 0);
  EXPECT_EQ(record.printer, 0);
  EXPECT_EQ(record.port, 1);
  EXPECT_EQ(record.paper, 3);

  // The next start selects the ET4000 and asks nothing: Esc alone leaves
  // the selector, which shows no help box; the file stays as it was.
  const std::vector<uint8_t> written = ConfigBytes();
  EXPECT_EQ(Run(TextSnap("again") + "{Esc}"), 0);
  EXPECT_EQ(Text("again").find("Auswahlhilfe"), std::string::npos) << Text("again");
  EXPECT_EQ(Text("again").find("Konfiguration ─"), std::string::npos) << Text("again");
  EXPECT_EQ(ConfigBytes(), written);
}

TEST_F(SetupFromTheShell, EscInTheModeListOfAFirstStartWritesNothingAndTheNextStartAsksAgain) {
  // Esc on the first mode row, the key after it; the help box, the selector.
  ASSERT_EQ(Run("{Down}{Down}{Enter}{Esc}{Enter}{Esc}{Esc}"), 0);
  EXPECT_FALSE(fs::exists(ConfigFile()));
  EXPECT_EQ(Run(TextSnap("dialog") + Et4000Dialog() + "{Esc}{Esc}"), 0);
  EXPECT_NE(Text("dialog").find("VGA-Chip/BIOS"), std::string::npos) << Text("dialog");
  EXPECT_EQ(Written().adapter, display::kTsengEt4000);
}

TEST_F(SetupFromTheShell, F6ChangesTheConfigurationAndNoLeavesIt) {
  ASSERT_EQ(Run(Et4000Dialog() + "{Esc}{Esc}"), 0);
  const std::vector<uint8_t> written = ConfigBytes();
  const config::ConfigRecord first = Written();
  ASSERT_EQ(first.modeWords[rows_ - 1], 0);

  // "N" to "Konfiguration ändern" leaves the dialog closed.
  EXPECT_EQ(Run("{F6}N{Esc}"), 0);
  EXPECT_EQ(ConfigBytes(), written);

  // Yes: the ET4000 is now the adapter in use and preselected; every mode
  // is kept but the last, which "J" enables again.
  std::string keys = "{F6}{Enter}{Enter}";
  for (int i = 0; i + 1 < rows_; ++i) keys += "{Enter}";
  EXPECT_EQ(Run(keys + "J{Enter}{Enter}{Esc}"), 0);
  const config::ConfigRecord changed = Written();
  EXPECT_EQ(changed.adapter, display::kTsengEt4000);
  EXPECT_NE(changed.modeWords[rows_ - 1], 0);
  for (int i = 0; i + 1 < rows_; ++i) EXPECT_EQ(changed.modeWords[i], first.modeWords[i]) << i;
}

TEST_F(SetupFromTheShell, AnOutdatedFileRunsTheDialogAtStartUp) {
  config::ConfigRecord old;
  old.version = "5.40";
  old.adapter = display::kTsengEt4000;
  config::ConfigBytes bytes = config::EncodeConfigRecord(old);
  std::ofstream(ConfigFile(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // The ET4000 of the file is the adapter in use and preselected. A file
  // was there, so no help box follows.
  const std::string keys = TextSnap("dialog") + "{Enter}" + ModeAnswers() + "{Enter}{Enter}{Esc}";
  ASSERT_EQ(Run(keys), 0);
  EXPECT_NE(Text("dialog").find("VGA-Chip/BIOS"), std::string::npos) << Text("dialog");
  std::vector<uint8_t> written = ConfigBytes();
  ASSERT_EQ(written.size(), config::kConfigRecordSize);
  EXPECT_EQ(std::string(written.begin() + 1, written.begin() + 5), "5.49");
}

// [T] on the 320x200 true-colour row of the VESA machine's list: the
// frame with the mode's name, and the gradient exactly as its rows are
// made; a key brings the dialog back on the same row, which asks again.
TEST_F(SetupFromTheShell, TheModeTestShowsTheFrameAndTheGradientInTheModeItself) {
  const fs::path snap = dir_.Path() / "test.png";
  // The adapter, then Enter on the 19 rows before 320x200 with 16.7
  // million colours (row 20 of the VESA machine's list).
  std::string keys = "{Enter}";
  for (int i = 0; i < 19; ++i) keys += "{Enter}";
  keys += "T{snap " + snap.string() + "}{Enter}" + TextSnap("back") + "{Esc}{Enter}{Esc}{Esc}";
  ASSERT_EQ(Run(keys, "vesa"), 0);
  EXPECT_NE(Text("back").find("320x200 (16777216 Farben):"), std::string::npos) << Text("back");
  EXPECT_FALSE(fs::exists(ConfigFile())) << "Esc in the mode list writes nothing";

  machine::Frame f;
  ASSERT_TRUE(host::ReadPng(snap.string(), f));
  ASSERT_EQ(f.width, 320);
  ASSERT_EQ(f.height, 200);
  auto at = [&](int x, int y) { return f.pixels[static_cast<size_t>(y) * f.width + x] & 0xFFFFFF; };
  for (int x : {0, 160, 319}) {
    EXPECT_EQ(at(x, 0), 0xFFFFFFu) << x;
    EXPECT_EQ(at(x, 24), 0xFFFFFFu) << x;
    EXPECT_EQ(at(x, 175), 0xFFFFFFu) << x;
    EXPECT_EQ(at(x, 199), 0xFFFFFFu) << x;
  }
  // The gradient fills x 1-318 and y 25-174 (150 rows); rows away from the
  // labels in the middle.
  const int height = 150;
  for (int r : {0, 40, 60, 100, 149}) {
    const std::vector<uint8_t> row = config::GradientRow(318, 255 - r * 510 / height);
    int wrong = 0;
    for (int x = 0; x < 318; ++x) {
      const uint32_t want = row[3 * x] << 16 | row[3 * x + 1] << 8 | row[3 * x + 2];
      if (at(1 + x, 25 + r) != want) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "gradient row " << r;
  }
}

// A mode the card cannot set shows the error in the test window and waits
// for a key: the ET4000's 640x350 row on a plain VGA.
TEST_F(SetupFromTheShell, AModeThatCannotBeSetShowsItsErrorAndAKeyReturns) {
  std::string keys = "{Down}{Down}{Enter}";
  for (int i = 0; i < 12; ++i) keys += "{Enter}";
  keys += "T" + TextSnap("failed") + "{Enter}" + TextSnap("back") + "{Esc}{Enter}{Esc}{Esc}";
  ASSERT_EQ(Run(keys, "vga"), 0);
  EXPECT_NE(Text("failed").find("Videomodus konnte nicht gesetzt werden"), std::string::npos)
      << Text("failed");
  EXPECT_NE(Text("failed").find("Weiter mit beliebiger Taste..."), std::string::npos);
  EXPECT_NE(Text("back").find("640x350 (256 Farben):"), std::string::npos) << Text("back");
}

}  // namespace
