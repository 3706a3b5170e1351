/*
 * Shows the start-up screens on an emulated VGA and checks them both as text and as pixels.
 * UnitStartups loads redefined glyphs into the font, ShowStartScreens then writes the banner and
 * the memory screen with them, and the exit chain restores font and keyboard interrupt. The tests
 * follow that order, so the original glyphs have to be read before the start-up, and restoring is
 * checked by running the exit routines directly.
 */
#include "driver/start_screens.h"

#include <gtest/gtest.h>

#include <regex>

#include "driver/banner_pixels.h"
#include "driver/options.h"
#include "driver/program.h"
#include "driver/text_glyphs.h"
#include "machine/cp437.h"
#include "machine/frame.h"
#include "machine/vga.h"
#include "store/mouse_keys.h"
#include "store/test_machine.h"
#include "store/text_screen.h"

namespace {

using testing_support::TestMachine;

// The viewer's start-up and start screens on a machine, as the program
// shows them before the file selector opens.
class StartScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before UnitStartups, after which the font already holds the new shapes and the
    // originals could no longer be read.
    for (const driver::GlyphEntry& g : driver::kRedefinedGlyphs)
      driver::ReadFontGlyph(g.code, original_[g.code]);
    driver::ResetOptions();
    driver::UnitStartups();
  }
  std::vector<std::string> Lines() { return m_.Pc().Adapter().TextLines(); }

  TestMachine m_;
  // Sixteen rows for each character code; only the codes in kRedefinedGlyphs are filled in.
  uint8_t original_[256][16] = {};
};

TEST_F(StartScreensTest, BannerAndMemoryScreenInTheirPlaces) {
  driver::ShowStartScreens();
  std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 25u);
  // Counts rows from 1 as the screen does and cuts trailing blanks. For a blank row the search
  // gives npos, and npos + 1 is 0, so the result is an empty string.
  auto row = [&](int r) {
    std::string s = lines[r - 1];
    return s.substr(0, s.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(row(1), "┌────────────────────────────────────┐");
  EXPECT_EQ(row(2), "│  ╧▀▀╨ █  █ ╧▀▀╨ █    █             │");
  EXPECT_EQ(row(3), "│  █  █ █  █ █  █ █    █       PRO   │");
  EXPECT_EQ(row(5), "│  ╤▀▀╒ ╤▀▀╥ ╤▀▀╥ ╤▀▀╙ ╤▀▀╙  ╛ 5.49  │");
  EXPECT_EQ(row(6), "└────────────────────────────────────┘");
  for (int r = 7; r <= 11; ++r) EXPECT_EQ(row(r), "") << r;
  EXPECT_EQ(row(12), "Verfügbarer Speicher:");
  EXPECT_EQ(row(13), "─────────────────────");
  std::smatch match;
  std::string ram = row(14);
  ASSERT_TRUE(
      std::regex_match(ram, match, std::regex(R"(RAM: ( *\d+) KB   Temp\.Disk: ( *\d+) KB)")))
      << ram;
  EXPECT_EQ(match[1].length(), 7);
  EXPECT_EQ(match[2].length(), 7);
  // 64 MB less the page table and the few blocks of the start-up.
  int64_t ramKb = std::stoll(match[1]);
  // 64 MB are 65536 KB, so the figure must lie a little below that. It is also a multiple of 16
  // KB.
  EXPECT_GT(ramKb, 60000);
  EXPECT_LT(ramKb, 65536);
  EXPECT_EQ(ramKb % 16, 0);
  EXPECT_EQ(row(15), "");
  EXPECT_EQ(row(16), "Prozessor: 386 oder höher. Maus: ?");
}

TEST(StartScreensWithMouse, AFoundMouseIsNamedAndItsKeysAreOn) {
  TestMachine m(testing_support::TestMachineOptions{.mouse = true});
  driver::ResetOptions();
  driver::UnitStartups();
  // Taken after the start-up but before the screens, because showing them is what hooks the
  // interrupt when a mouse is found.
  machine::InterruptVector bios = m.Pc().Interrupts().Get(0x16);
  driver::ShowStartScreens();
  // Index 15 is row 16, the processor line.
  std::string row = m.Pc().Adapter().TextLines()[15];
  EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), "Prozessor: 386 oder höher. Maus: vorh.");
  EXPECT_TRUE(store::MouseActive());
  EXPECT_NE(m.Pc().Interrupts().Get(0x16), bios);
  m.Pc().Exits().RunAll();
  EXPECT_EQ(m.Pc().Interrupts().Get(0x16), bios) << "the exit routine unhooks int 16h";
}

TEST_F(StartScreensTest, QuietQuickStartShowsNoBanner) {
  driver::QuickStart = driver::QuietStart = true;
  driver::ShowStartScreens();
  for (const std::string& line : Lines())
    EXPECT_EQ(line.find_first_not_of(' '), std::string::npos) << line;
}

// The banner's pieces on the monitor are the redefined glyphs: each cell's
// pixels follow the glyph's rows (text mode cells are 9 x 16; the ninth
// column repeats the eighth for the line characters C0h-DFh).
TEST_F(StartScreensTest, TheBannerShowsTheRedefinedGlyphs) {
  driver::ShowStartScreens();
  machine::Frame frame;
  m_.Pc().Adapter().RenderFrame(frame);
  // 80 columns of 9 pixels and 25 rows of 16 give 720 x 400.
  ASSERT_EQ(frame.width, 720);
  ASSERT_EQ(frame.height, 400);
  std::string error;
  // The callback names the character in each cell, so that its pixels can be compared with that
  // character's glyph.
  int checked = testing_support::CheckRedefinedGlyphs(
      frame, [](int col, int row) { return static_cast<uint8_t>(store::ReadCell(col, row)); },
      &error);
  EXPECT_EQ(error, "");
  // Without a lower bound the test would also pass if no cell had been compared.
  EXPECT_GT(checked, 90);
}

TEST_F(StartScreensTest, TheOldGlyphsComeBackOnTheWayOut) {
  uint8_t redefined[16];
  driver::ReadFontGlyph(0xC4, redefined);
  // Entry 1 of the table is the glyph for C4h. SetUp has already loaded it, so no screen needs to
  // be shown first.
  EXPECT_EQ(std::vector<uint8_t>(redefined, redefined + 16),
            std::vector<uint8_t>(driver::kRedefinedGlyphs[1].rows.begin(),
                                 driver::kRedefinedGlyphs[1].rows.end()));
  m_.Pc().Exits().RunAll();
  for (const driver::GlyphEntry& g : driver::kRedefinedGlyphs) {
    uint8_t restored[16];
    driver::ReadFontGlyph(g.code, restored);
    EXPECT_EQ(std::vector<uint8_t>(restored, restored + 16),
              std::vector<uint8_t>(original_[g.code], original_[g.code] + 16))
        << int(g.code);
    // The original must differ from the new shape, or the comparison above would prove nothing
    // about restoring.
    EXPECT_NE(std::vector<uint8_t>(restored, restored + 16),
              std::vector<uint8_t>(g.rows.begin(), g.rows.end()));
  }
}

}  // namespace
