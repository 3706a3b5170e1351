#include <string>

#include "machine/cp437.h"
#include "machine/speaker.h"
#include "machine/video_bios.h"
#include "vga_fixture.h"

namespace machine {
namespace {

using testing::VgaTest;

class VideoBiosTextTest : public VgaTest {
 protected:
  void Type(const std::string& s) {
    for (char c : s) Int10(static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c)), 0x0007);
  }
  std::pair<int, int> Cursor(uint8_t page = 0) {
    Registers r = Int10(0x0300, static_cast<uint16_t>(page << 8));
    return {r.DH(), r.DL()};
  }
};

TEST_F(VideoBiosTextTest, StartsInMode3WithTheDataAreaOfPost) {
  EXPECT_EQ(Bda(0x49), 0x03);
  EXPECT_EQ(Bda16(0x4A), 80);
  EXPECT_EQ(Bda16(0x4C), 0x1000);
  EXPECT_EQ(Bda16(0x4E), 0);
  EXPECT_EQ(Bda16(0x60), 0x0607);
  EXPECT_EQ(Bda(0x62), 0);
  EXPECT_EQ(Bda16(0x63), 0x3D4);
  EXPECT_EQ(Bda(0x84), 24);
  EXPECT_EQ(Bda16(0x85), 16);
  EXPECT_EQ(Bda(0x87) & 0x80, 0);
  Registers r = Int10(0x0F00);
  EXPECT_EQ(r.AL(), 0x03);
  EXPECT_EQ(r.AH(), 80);
  EXPECT_EQ(r.BH(), 0);
  // A cleared screen of grey blanks with the BIOS font in plane 2.
  EXPECT_EQ(pc.Mem().Read16(0xB8000), 0x0720);
  EXPECT_EQ(Lines(), std::vector<std::string>(25, ""));
  Frame f = Render();
  EXPECT_EQ(f.width, 720);
  EXPECT_EQ(f.height, 400);
}

TEST_F(VideoBiosTextTest, TeletypeWrapsAtTheLastColumnAndScrollsAtTheLastLine) {
  Type("first\r\n");
  for (int i = 0; i < 23; ++i) Type("x\r\n");
  Type(std::string(79, 'a'));
  EXPECT_EQ(Cursor(), std::make_pair(24, 79));
  EXPECT_EQ(Lines()[0], "first");
  Type("bc");  // 'b' fills column 79, 'c' wraps onto a new line: scroll
  std::vector<std::string> lines = Lines();
  EXPECT_EQ(lines[0], "x");
  EXPECT_EQ(lines[23], std::string(79, 'a') + "b");
  EXPECT_EQ(lines[24], "c");
  EXPECT_EQ(Cursor(), std::make_pair(24, 1));
  // The line scrolled in is blank with the attribute of the cursor's cell.
  EXPECT_EQ(pc.Mem().Read8(0xB8000 + (24 * 80 + 5) * 2 + 1), 0x07);
}

TEST_F(VideoBiosTextTest, TeletypeControlCharacters) {
  Type("abc\b\bX\rY");
  EXPECT_EQ(Lines()[0], "YXc");
  EXPECT_EQ(Cursor(), std::make_pair(0, 1));
  Type("\a");  // BEL writes nothing and leaves the cursor; it sounds the bell
  EXPECT_EQ(Lines()[0], "YXc");
  EXPECT_EQ(Cursor(), std::make_pair(0, 1));
  const std::vector<Speaker::Tone>& tones = pc.Beeper().Tones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_TRUE(tones[0].on);
  EXPECT_NEAR(tones[0].frequencyHz, 896.4, 0.5);
  EXPECT_FALSE(tones[1].on);
  EXPECT_EQ(tones[1].atMs - tones[0].atMs, 500u);
  Type("\b\b\b");  // backspace stops at column 0
  EXPECT_EQ(Cursor(), std::make_pair(0, 0));
  Type("\n\n");  // line feed keeps the column
  Type("z");
  EXPECT_EQ(Lines()[2], "z");
  // The CRTC cursor follows the BIOS cursor.
  EXPECT_EQ((Get(0x3D4, 0x0E) << 8) | Get(0x3D4, 0x0F), 2 * 80 + 1);
}

TEST_F(VideoBiosTextTest, ScrollUpAndDownInsideAWindow) {
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 10; ++col) PutCell(row, col, static_cast<uint8_t>('0' + row), 0x07);
  }
  // Up by 2 in rows 1-4, columns 2-5, new lines in attribute 1Eh.
  Int10(0x0602, 0x1E00, 0x0102, 0x0405);
  std::vector<std::string> lines = Lines();
  EXPECT_EQ(lines[0], "0000000000");
  EXPECT_EQ(lines[1], "1133331111");
  EXPECT_EQ(lines[2], "2244442222");
  EXPECT_EQ(lines[3], "33    3333");
  EXPECT_EQ(lines[4], "44    4444");
  EXPECT_EQ(lines[5], "5555555555");
  EXPECT_EQ(pc.Mem().Read8(0xB8000 + (3 * 80 + 2) * 2 + 1), 0x1E);
  EXPECT_EQ(pc.Mem().Read8(0xB8000 + (3 * 80 + 6) * 2 + 1), 0x07);
  // Down by 1 in rows 0-2, columns 0-1.
  Int10(0x0701, 0x4700, 0x0000, 0x0201);
  lines = Lines();
  EXPECT_EQ(lines[0], "  00000000");
  EXPECT_EQ(lines[1], "0033331111");
  EXPECT_EQ(lines[2], "1144442222");
  EXPECT_EQ(pc.Mem().Read8(0xB8000 + 1), 0x47);
  // AL = 0 blanks the whole window; a window beyond the screen is clipped.
  Int10(0x0600, 0x0700, 0x0000, 0xFFFF);
  EXPECT_EQ(Lines(), std::vector<std::string>(25, ""));
}

TEST_F(VideoBiosTextTest, CharacterAndAttributeCalls) {
  Int10(0x0200, 0x0000, 0, 0x0A4E);  // row 10, column 78
  Int10(0x0941, 0x001F, 4);          // 'A' in 1Fh four times: runs on into row 11
  EXPECT_EQ(Lines()[10], std::string(78, ' ') + "AA");
  EXPECT_EQ(Lines()[11], "AA");
  EXPECT_EQ(pc.Mem().Read8(0xB8000 + (11 * 80 + 1) * 2 + 1), 0x1F);
  Int10(0x0A42, 0x0000, 1);  // 'B', attribute kept
  Registers r = Int10(0x0800);
  EXPECT_EQ(r.AL(), 'B');
  EXPECT_EQ(r.AH(), 0x1F);
  EXPECT_EQ(Cursor(), std::make_pair(10, 78));  // 09h/0Ah leave the cursor
}

TEST_F(VideoBiosTextTest, PagesHaveTheirOwnCursorAndStartAddress) {
  Int10(0x0200, 0x0200, 0, 0x0305);  // page 2 cursor row 3, column 5
  EXPECT_EQ(Cursor(2), std::make_pair(3, 5));
  EXPECT_EQ(Cursor(0), std::make_pair(0, 0));
  Int10(0x0502);
  EXPECT_EQ(Bda(0x62), 2);
  EXPECT_EQ(Bda16(0x4E), 0x2000);
  EXPECT_EQ(Int10(0x0F00).BH(), 2);
  EXPECT_EQ((Get(0x3D4, 0x0C) << 8) | Get(0x3D4, 0x0D), 0x1000);
  // The page shown is the one at B800:2000.
  pc.Mem().Write8(0xB8000 + 0x2000, 'P');
  EXPECT_EQ(Lines()[0], "P");
  Int10(0x0E51);  // teletype writes on the active page
  EXPECT_EQ(Lines()[3], "     Q");
}

TEST_F(VideoBiosTextTest, CursorShapeIsEmulatedForTheSixteenLineCell) {
  Int10(0x0100, 0, 0x0607);
  EXPECT_EQ(Get(0x3D4, 0x0A), 0x0D);
  EXPECT_EQ(Get(0x3D4, 0x0B), 0x0E);
  Int10(0x0100, 0, 0x2000);  // bit 5 of the start line hides it
  EXPECT_TRUE(Get(0x3D4, 0x0A) & 0x20);
  EXPECT_EQ(Int10(0x0300).cx, 0x2000);
  EXPECT_EQ(Bda16(0x60), 0x2000);
}

TEST_F(VideoBiosTextTest, UnsupportedModeChangesNothing) {
  PutCell(0, 0, 'K', 0x07);
  for (uint8_t mode : {0x08, 0x14, 0x5F, 0x6A}) {
    Int10(mode);
    EXPECT_EQ(CurrentMode(), 0x03) << int(mode);
  }
  EXPECT_EQ(Lines()[0], "K");
}

TEST_F(VideoBiosTextTest, Mode7IsMonochromeTextAtB000) {
  Int10(0x0007);
  EXPECT_EQ(CurrentMode(), 0x07);
  EXPECT_EQ(Bda16(0x63), 0x3B4);
  EXPECT_EQ(pc.In(0x3CC) & 1, 0);
  PutCell(0, 0, 'M', 0x07, 0xB000);
  PutCell(1, 0, 'C', 0x07, 0xB800);  // B800h is outside the mono map
  EXPECT_EQ(Lines()[0], "M");
  EXPECT_EQ(Lines()[1], "");
  EXPECT_EQ(pc.Mem().Read8(0xB8000 + 160), 0xFF);
  // The CRTC answers at 3B4h/3B5h only.
  EXPECT_EQ(Get(0x3B4, 0x01), 0x4F);
  EXPECT_EQ(Get(0x3D4, 0x01), 0xFF);
  Int10(0x0E41);
  EXPECT_EQ(Lines()[0], "A");
  // Underline (attribute 01h) lights scan line 15 of the cell.
  PutCell(2, 3, ' ', 0x01, 0xB000);
  Frame f = Render();
  EXPECT_NE(f.pixels[(2 * 16 + 15) * 720 + 3 * 9 + 4], 0u);
  EXPECT_EQ(f.pixels[(2 * 16 + 14) * 720 + 3 * 9 + 4], 0u);
  Int10(0x0003);
  EXPECT_EQ(CurrentMode(), 0x03);
  EXPECT_EQ(Bda16(0x63), 0x3D4);
}

TEST_F(VideoBiosTextTest, NoClearFlagKeepsTheScreenAndReportsBit7) {
  PutCell(0, 0, 'S', 0x07);
  Int10(0x0083);
  EXPECT_EQ(Int10(0x0F00).AL(), 0x83);
  EXPECT_EQ(Lines()[0], "S");
  Int10(0x0003);
  EXPECT_EQ(Int10(0x0F00).AL(), 0x03);
  EXPECT_EQ(Lines()[0], "");
}

TEST_F(VideoBiosTextTest, DosStandardOutputReachesTheScreenThroughTheTeletype) {
  pc.Video().TeletypeText("Grüße\r\n"_cp437);
  EXPECT_EQ(Lines()[0], "Grüße");
}

}  // namespace
}  // namespace machine

namespace machine {
namespace {

class VideoBiosDataAreaTest : public testing::VgaTest {};

TEST_F(VideoBiosDataAreaTest, CorruptColumnCountsNeitherCrashNorReachOutside) {
  for (uint8_t mode : {0x03, 0x12, 0x13}) {
    for (uint16_t columns : {0x0000, 0x0001, 0xFFFF}) {
      SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(columns));
      Int10(mode);
      pc.Mem().Write16(Memory::kBiosDataArea + 0x4A, columns);
      pc.Mem().Write8(Memory::kBiosDataArea + 0x84, 0xFF);
      EXPECT_NO_THROW({
        Int10(0x0200, 0, 0, 0xFFFF);
        Int10(0x0E41, 0x000F);
        Int10(0x0E0A);
        Int10(0x0942, 0x000F, 0xFFFF);
        Int10(0x0603, 0x0700, 0x0000, 0xFFFF);
        Int10(0x0702, 0x0700, 0x0000, 0xFFFF);
      });
    }
  }
  Int10(0x0003);
  Int10(0x0E41);
  EXPECT_EQ(Lines()[0], "A");
}

}  // namespace
}  // namespace machine
