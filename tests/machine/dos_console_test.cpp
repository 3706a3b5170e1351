#include <deque>
#include <string>

#include "machine/dos_fixture.h"
#include "machine/fault.h"
#include "machine/keyboard.h"

namespace machine {
namespace {

// Stands in for the keyboard and video BIOS: keys come from a queue, the
// teletype appends to a string.
class DosConsoleTest : public DosFixture {
 protected:
  MachineConfig Config() override {
    MachineConfig c = DosFixture::Config();
    c.mirrorStdout = mirror_;
    return c;
  }
  void InstallBios() {
    M().Interrupts().Set(0x16, [this](Registers& r) {
      ASSERT_EQ(r.AH(), 0x00);
      if (keys_.empty()) throw MachineFault("no key left");
      r.ax = keys_.front();
      keys_.pop_front();
    });
    M().Interrupts().Set(0x10, [this](Registers& r) {
      ASSERT_EQ(r.AH(), 0x0E);
      EXPECT_EQ(r.BL(), 7);
      screen_ += static_cast<char>(r.AL());
      // Keep the BIOS cursor column as a teletype would.
      uint8_t col = M().Mem().Read8(0x450);
      col = r.AL() == '\r'   ? 0
            : r.AL() == 8    ? static_cast<uint8_t>(col ? col - 1 : 0)
            : r.AL() == '\n' ? col
                             : col + 1;
      M().Mem().Write8(0x450, col);
    });
  }
  void Type(const std::string& text) {
    for (unsigned char c : text) keys_.push_back(static_cast<uint16_t>(c));
  }

  bool mirror_ = false;
  std::deque<uint16_t> keys_;
  std::string screen_;
};

TEST_F(DosConsoleTest, StandardInputIsALineWithEchoAndEditing) {
  InstallBios();
  Type("ab");
  keys_.push_back(0x4B00);  // Left: an extended key, no part of the line
  keys_.push_back(0x48E0);  // grey Up of an enhanced keyboard
  keys_.push_back(0x00E0);  // but E0h typed on the keypad is the character
  Type("c\bd\rrest\r");
  char buffer[64];
  auto r = Dos().Read(0, buffer, 3);
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(std::string(buffer, r.value), "ab\xE0");
  EXPECT_EQ(screen_,
            "ab\xE0"
            "c\b \bd\r\n");
  r = Dos().Read(0, buffer, sizeof buffer);  // the rest of the same line
  EXPECT_EQ(std::string(buffer, r.value), "d\r\n");
  r = Dos().Read(0, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, r.value), "rest\r\n");
  EXPECT_TRUE(keys_.empty());
}

TEST_F(DosConsoleTest, StandardInputReadsTheKeyboardBiosBuffer) {
  for (uint16_t key : {0x1E61, 0x3062, 0x1C0D})
    ASSERT_TRUE(M().Keyboard().TypeKey(key));  // a b Enter
  char buffer[16];
  auto r = Dos().Read(0, buffer, sizeof buffer);
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(std::string(buffer, r.value), "ab\r\n");
  EXPECT_EQ(M().Keyboard().BufferedKeys(), 0);
}

TEST_F(DosConsoleTest, StandardOutputAndErrorGoThroughTheTeletype) {
  InstallBios();
  EXPECT_EQ(Dos().Write(1, "Hi\r\n", 4).value, 4u);
  EXPECT_EQ(Dos().Write(2, "E", 1).value, 1u);
  EXPECT_EQ(Dos().Write(1, "ab\tc", 4).value, 4u);  // CON expands the tab
  EXPECT_EQ(screen_, "Hi\r\nEab     c");            // "Eab" ends at column 3
  auto con = Dos().Open("CON", kOpenReadWrite);
  ASSERT_TRUE(con.Ok());
  Dos().Write(con.value, "!", 1);
  EXPECT_EQ(screen_.back(), '!');
}

TEST_F(DosConsoleTest, StandardOutputIsMirroredToTheHostAsUtf8) {
  mirror_ = true;
  Boot();
  // No video BIOS yet: the screen is skipped, the mirror still works.
  M().Interrupts().Set(0x10, InterruptVector{});
  testing::internal::CaptureStdout();
  Dos().Write(1,
              "Gr\x81\xE1"
              "e\r\n",
              7);
  Dos().MirrorToHost("\xC9\xCD\xBB");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Grüße\r\n╔═╗");
}

TEST_F(DosConsoleTest, NothingIsMirroredWhenTheSettingIsOff) {
  InstallBios();
  testing::internal::CaptureStdout();
  Dos().Write(1, "quiet", 5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(screen_, "quiet");
}

TEST_F(DosConsoleTest, Int21DateTimeVersionIdleAndTerminate) {
  Registers r;
  r.ax = 0x3000;
  M().Intr(0x21, r);
  EXPECT_EQ(r.AL(), 6);
  EXPECT_EQ(r.AH(), 22);
  r.ax = 0x2A00;
  M().Intr(0x21, r);
  EXPECT_EQ(r.cx, 1994);  // the virtual clock's day
  EXPECT_EQ(r.DH(), 6);
  EXPECT_EQ(r.DL(), 15);
  EXPECT_EQ(r.AL(), 3);  // a Wednesday
  r.ax = 0x2C00;
  M().Intr(0x21, r);
  EXPECT_EQ(r.CH(), 10);
  EXPECT_EQ(r.CL(), 0);
  uint64_t before = M().Time().ElapsedMs();
  struct Host : HostLink {
    int idles = 0;
    void Idle(IdleKind kind) override { idles += kind == IdleKind::kDosIdle; }
  } host;
  M().SetHost(&host);
  M().Intr(0x28, r);
  EXPECT_EQ(host.idles, 1);
  EXPECT_GT(M().Time().ElapsedMs(), before);
  M().SetHost(nullptr);

  r.ax = 0x4C07;
  EXPECT_EQ(M().Run([&] {
    M().Intr(0x21, r);
    return 0;
  }),
            7);
  r.ax = 0x9900;
  M().Intr(0x21, r);
  EXPECT_TRUE(r.Carry());
  EXPECT_EQ(r.ax, kDosInvalidFunction);
}

}  // namespace
}  // namespace machine
