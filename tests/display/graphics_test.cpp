// Entering and leaving graphics: the notice on the text screen, the failed
// mode set, buffers that cannot be had, and the return to text mode on
// every way the program can end.
#include <gtest/gtest.h>

#include "display/graphics.h"
#include "display/palette.h"
#include "display_fixture.h"
#include "machine/cp437.h"
#include "machine/fault.h"
#include "machine/host_link.h"
#include "store/image_desc.h"

namespace display {
namespace {

const VideoMode kMode12 = MakeMode(640, 480, 1, 4, 0x12, 80);

TEST(EnterGraphicsTest, SetsTheModeAndPreparesItsBuffers) {
  DisplayMachine m(0);
  CurrentMode = kMode12;
  ASSERT_TRUE(EnterGraphics(8));
  EXPECT_EQ(m.BiosMode(), 0x12);
  EXPECT_EQ(Screen.screenBits, 4);
  EXPECT_TRUE(Screen.reducedDisplay);
  EXPECT_EQ(Screen.colourMask, 15);
  EXPECT_NE(Graphics.chunkyToPlanar, nullptr);
  EXPECT_NE(Graphics.rowBuffer, nullptr);
  EXPECT_EQ(Graphics.pixelExpansion, nullptr);
  EXPECT_EQ(Graphics.fillRowBytes, 320u);
  EXPECT_EQ(Graphics.maxX, 639);
  EXPECT_TRUE(Graphics.fastPlanarWrites);
  EXPECT_EQ(store::PaletteLast, 255);
  // A reduced 16-colour screen shows the eight dither colours and the
  // interface colours in the DAC.
  RgbColour dac[256];
  ReadDacPalette(dac);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(dac[i].r, DitherColours16()[i].r & 0xFC) << i;
    EXPECT_EQ(dac[i].b, DitherColours16()[i].b & 0xFC) << i;
  }
  // The chunky-to-planar table: byte 12h in position 0 puts bit 0 of the
  // high nibble (1) at bit 7 of plane 0 and bit 1 of the low nibble (2) at
  // bit 6 of plane 1.
  const uint8_t* e = Graphics.chunkyToPlanar + 0x12 * 4;
  EXPECT_EQ(e[0], 0x80);
  EXPECT_EQ(e[1], 0x40);
  EXPECT_EQ(e[2], 0x00);
  EXPECT_FALSE(m.pc.Exits().Empty());
  LeaveGraphics();
  EXPECT_EQ(m.BiosMode(), 3);
  EXPECT_EQ(Graphics.chunkyToPlanar, nullptr);
  EXPECT_EQ(Graphics.fillRows[0], nullptr);
  EXPECT_TRUE(m.pc.Exits().Empty());
}

TEST(EnterGraphicsTest, ExpansionTableForShallowImagesOnDeepScreens) {
  DisplayMachine m(0);
  CurrentMode = MakeMode(320, 200, 8, 1, 0x13, 320);
  ASSERT_TRUE(EnterGraphics(1));
  ASSERT_NE(Graphics.pixelExpansion, nullptr);
  // Entry A5h of a 1-bit image: its bits, most significant first.
  const uint8_t* e = Graphics.pixelExpansion + 0xA5 * 8;
  EXPECT_EQ(std::vector<uint8_t>(e, e + 8), (std::vector<uint8_t>{1, 0, 1, 0, 0, 1, 0, 1}));
  LeaveGraphics();
  EXPECT_EQ(Graphics.pixelExpansion, nullptr);
}

TEST(EnterGraphicsTest, AModeTheAdapterLacksFailsAndLeavesTheNoticeVisible) {
  DisplayMachine m(0);
  CurrentMode = MakeMode(640, 480, 8, 1, 0x2E, 640);
  EXPECT_FALSE(EnterGraphics(8));
  EXPECT_EQ(store::LastErrorText, "Videomodus konnte nicht gesetzt werden");
  EXPECT_EQ(m.BiosMode(), 3);
  std::string text = m.ScreenText();
  EXPECT_NE(text.find("Graphikmodus 46 (640x480x256) wird gesetzt..."), std::string::npos);
  EXPECT_NE(text.find("Wenn Sie jetzt Text sehen, beherrscht"), std::string::npos);
  EXPECT_NE(text.find("Ihre Grafikkarte diesen Modus nicht!"), std::string::npos);
  EXPECT_EQ(Graphics.fillRows[0], nullptr);
  EXPECT_TRUE(m.pc.Exits().Empty());
}

TEST(EnterGraphicsTest, BuffersThatCannotBeHad) {
  // 1 KB of heap holds the pixel-expansion table of a 256-colour screen
  // for a 1-bit image, but not 2 KB of it.
  DisplayMachine m(0, 1024);
  CurrentMode = MakeMode(320, 200, 8, 1, 0x13, 320);
  EXPECT_FALSE(EnterGraphics(1));
  EXPECT_EQ(store::LastErrorText, "Nicht genügend Speicher"_cp437.Str());
  EXPECT_EQ(m.BiosMode(), 3);
  EXPECT_EQ(m.pc.ProgramHeap().TotalFree(), 1024u);
}

// Ends the program from inside, as the fatal message or a closed window does.
int RunInGraphics(DisplayMachine& m, const std::function<void()>& end) {
  return m.pc.Run([&] {
    CurrentMode = kMode12;
    if (!EnterGraphics(4)) return 9;
    end();
    return 0;
  });
}

TEST(LeaveGraphicsTest, TextModeComesBackOnEveryWayOut) {
  {
    DisplayMachine m(2);
    EXPECT_EQ(RunInGraphics(m, [] { LeaveGraphics(); }), 0);
    EXPECT_EQ(m.BiosMode(), 3);
  }
  {
    // A fatal message ends the program with exit code 1.
    DisplayMachine m(2);
    EXPECT_EQ(RunInGraphics(m, [&] { m.pc.Terminate(1); }), 1);
    EXPECT_EQ(m.BiosMode(), 3);
  }
  {
    // The window is closed while the program waits for a key.
    struct ClosingHost : machine::HostLink {
      void Idle(machine::IdleKind) override { machine::Machine::Current().Terminate(0); }
    } host;
    DisplayMachine m(2);
    m.pc.SetHost(&host);
    EXPECT_EQ(RunInGraphics(m, [&] { m.pc.Idle(machine::IdleKind::kKeyWait); }), 0);
    EXPECT_EQ(m.BiosMode(), 3);
  }
  {
    // A machine fault too, and a slide show that holds graphics between
    // images does not keep it at the end.
    DisplayMachine m(2);
    InstallModeSetWrapper();
    SlideShow = true;
    EXPECT_EQ(RunInGraphics(m, [] { throw machine::MachineFault("test"); }),
              machine::kExitMachineFault);
    EXPECT_EQ(m.BiosMode(), 3);
  }
}

TEST(ModeSetWrapperTest, SkipsTheSameModeAndHoldsGraphicsInSlideShows) {
  DisplayMachine m(2);
  SelectAdapter(kTsengEt4000);
  InstallModeSetWrapper();
  int modeSets = 0;
  auto previous = m.pc.Interrupts().Get(0x10);
  m.pc.Interrupts().Set(0x10, [&, previous](machine::Registers& r) {
    if (r.AH() == 0x00) ++modeSets;
    (*previous)(r);
  });
  CurrentMode = MakeMode(640, 480, 8, 1, 0x2E, 640);
  ASSERT_TRUE(EnterGraphics(8));
  EXPECT_EQ(modeSets, 1);
  SlideShow = true;
  LeaveGraphics();
  EXPECT_EQ(m.BiosMode(), 0x2E);       // held for the next image
  EXPECT_FALSE(m.pc.Exits().Empty());  // and still undone should the program end
  ASSERT_TRUE(EnterGraphics(8));
  EXPECT_EQ(modeSets, 1);  // the same mode: no BIOS call
  CurrentMode = MakeMode(800, 600, 8, 1, 0x30, 800);
  ASSERT_TRUE(EnterGraphics(8));
  EXPECT_EQ(modeSets, 3);  // text mode first, then the new mode
  EXPECT_EQ(m.BiosMode(), 0x30);
  SlideShow = false;
  LeaveGraphics();
  EXPECT_EQ(m.BiosMode(), 3);
}

TEST(ModeSetWrapperTest, AHiColorRowIsNotTheSameModeAsItsNumbersPaletteRow) {
  DisplayMachine m(kEt4000HiColor);
  SelectAdapter(kEt4000HiColor);
  InstallModeSetWrapper();
  SlideShow = true;
  CurrentMode = MakeMode(640, 480, 8, 1, 0x2E, 640);
  ASSERT_TRUE(EnterGraphics(8));
  LeaveGraphics();
  CurrentMode = MakeMode(640, 480, 15, 1, 0x2E, 1280);
  ASSERT_TRUE(EnterGraphics(15));
  EXPECT_EQ(m.pc.Adapter().CurrentScanout().format, machine::PixelFormat::kRgb555);
  SlideShow = false;
  LeaveGraphics();
}

TEST(SelectAdapterTest, AnIndexAbove16EndsTheProgram) {
  DisplayMachine m(0);
  EXPECT_EQ(m.pc.Run([] {
    SelectAdapter(17);
    return 0;
  }),
            1);
  EXPECT_NE(m.ScreenText().find("Nicht unterstützter VGA-Typ!"), std::string::npos);
}

TEST(EnterGraphicsTest, MemoryElsewhereEndsTheProgram) {
  DisplayMachine m(0);
  VideoMode odd = kMode12;
  odd.memoryKind = MemoryKind::kElsewhere;
  EXPECT_EQ(m.pc.Run([&] {
    CurrentMode = odd;
    EnterGraphics(4);
    return 0;
  }),
            1);
  EXPECT_NE(m.ScreenText().find("Unbekanntes Videosegment."), std::string::npos);
}

}  // namespace
}  // namespace display
