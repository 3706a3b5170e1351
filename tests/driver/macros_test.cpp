// The recorder's file format and the player's hand-over, on a test machine
// whose keys come from the BIOS buffer.
#include "driver/macros.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/test_machine.h"

namespace driver {
namespace {

using testing_support::KeyFeeder;
using testing_support::TestMachine;

// The machine is declared before the feeder, which is built on it. KeyboardStartup comes before
// InstallMacros, and the tests expect ReadKeyHook to be BiosReadKey whenever no macro is running.
class MacroHooks : public ::testing::Test {
 protected:
  MacroHooks() : feeder_(pc_.Pc()) {
    store::KeyboardStartup();
    InstallMacros();
  }
  // The host sees the files of drive T: under lower-case names, so T:\REC.MAK is read back as
  // rec.mak.
  std::string FileBytes(const std::string& hostName) const {
    std::ifstream in(pc_.Dir().Path() / hostName, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteFile(const std::string& hostName, const std::string& bytes) const {
    std::ofstream(pc_.Dir().Path() / hostName, std::ios::binary) << bytes;
  }

  TestMachine pc_;
  KeyFeeder feeder_;
};

TEST_F(MacroHooks, RecordingWritesCharactersTwiceAndExtendedKeysAsZeroAndTwice) {
  ASSERT_TRUE(BeginRecording("T:\\REC.MAK"));
  feeder_.Type({0x1E61, 0x4D00, 0x1F53});  // a, Right, S
  EXPECT_EQ(store::ReadKeyHook(), 'a');
  EXPECT_EQ(store::ReadKeyHook(), 0);
  EXPECT_EQ(store::ReadKeyHook(), 0x4D);
  EXPECT_EQ(store::ReadKeyHook(), 'S');
  EXPECT_TRUE(store::KeysRecorded);
  // Alt-R ends the recording, is not written, and the next key comes back.
  feeder_.Type({0x1300, 0x2E63});
  EXPECT_EQ(store::ReadKeyHook(), 'c');
  EXPECT_FALSE(MacroRecording());
  EXPECT_FALSE(store::KeysRecorded);
  EXPECT_EQ(store::ReadKeyHook, &store::BiosReadKey);
  // The length is given because the text holds a zero byte: two for a, three for Right, two for S
  // make 7. Neither Alt-R nor the c after it is in the file.
  EXPECT_EQ(FileBytes("rec.mak"), std::string("aa\0\x4d\x4dSS", 7));
}

TEST_F(MacroHooks, PlaybackHandsOutTheKeysThenGivesControlBack) {
  WriteFile("play.mak", std::string("xx\0\x48\x48", 5));
  const store::KeyPressedProc pressedBefore = store::KeyPressedHook;
  ASSERT_TRUE(BeginPlaybackOf("T:\\PLAY.MAK"));
  EXPECT_TRUE(store::KeyPressedHook());
  EXPECT_EQ(store::ReadKeyHook(), 'x');
  // The extended key takes three bytes in the file but two reads, first 0 and then the scan code
  // 48h, just as from the real keyboard.
  EXPECT_EQ(store::ReadKeyHook(), 0);
  EXPECT_EQ(store::ReadKeyHook(), 0x48);
  EXPECT_FALSE(store::KeyPressedHook());
  // At the end the next key is a real one, through the hooks of before.
  feeder_.Type({0x1C0D});
  EXPECT_EQ(store::ReadKeyHook(), 13);
  EXPECT_FALSE(MacroPlaying());
  EXPECT_EQ(store::ReadKeyHook, &store::BiosReadKey);
  EXPECT_EQ(store::KeyPressedHook, pressedBefore);
}

TEST_F(MacroHooks, ARealKeyStopsPlaybackAndIsTheKeyUsed) {
  WriteFile("play.mak", "aabbcc");
  ASSERT_TRUE(BeginPlaybackOf("T:\\PLAY.MAK"));
  EXPECT_EQ(store::ReadKeyHook(), 'a');
  store::StuffKey(0x011B);  // Esc typed while it plays
  // The second a of the file belongs to the key already read, so b would be next. The real key
  // wins, and the rest of the macro is dropped.
  EXPECT_EQ(store::ReadKeyHook(), 27);
  EXPECT_FALSE(MacroPlaying());
  EXPECT_EQ(feeder_.Left(), 0u);
}

TEST_F(MacroHooks, BrokenFilesAreRefusedAndChangeNothing) {
  struct Case {
    std::string bytes;
    const char* text;
  };
  // A character needs its equal partner, so aab breaks off at b, while ab is complete but unequal.
  // After a zero byte two equal scan codes must follow, and these may not be zero. The run of q
  // consists of equal bytes, so its length is what gets it refused. The \x84 is ä in code page
  // 437.
  const Case cases[] = {
      {"aab", "Makrodatei ist unvollst\x84ndig."},
      {std::string("\0\x4d", 2), "Makrodatei ist unvollst\x84ndig."},
      {"ab", "Datei ist keine Makrodatei."},
      {std::string("\0\x4d\x4e", 3), "Datei ist keine Makrodatei."},
      {std::string("\0\0\0", 3), "Datei ist keine Makrodatei."},
      {std::string(kMaxMacroBytes + 2, 'q'), "Makrodatei ist zu lang."},
  };
  for (const Case& c : cases) {
    WriteFile("bad.mak", c.bytes);
    EXPECT_FALSE(BeginPlaybackOf("T:\\BAD.MAK"));
    EXPECT_EQ(store::LastErrorText, c.text);
    EXPECT_FALSE(MacroPlaying());
    EXPECT_EQ(store::ReadKeyHook, &store::BiosReadKey);
  }
  EXPECT_FALSE(BeginPlaybackOf("T:\\NONE.MAK"));
  EXPECT_FALSE(store::LastErrorText.empty());
}

}  // namespace
}  // namespace driver
