#include <gtest/gtest.h>

#include "display/adapters.h"

namespace display {
namespace {

struct Case {
  int adapter;
  uint16_t width, height, bits;
  uint16_t wantWidth, wantHeight, wantDepth, wantMode;
};

class ChooseVideoModeTest : public ::testing::TestWithParam<Case> {};

TEST_P(ChooseVideoModeTest, PicksTheRowForTheImage) {
  const Case& c = GetParam();
  const AdapterDef& a = AdapterTable()[static_cast<size_t>(c.adapter)];
  VideoMode m = ChooseVideoMode(a.modeTable, a.modeCount, c.width, c.height, c.bits);
  EXPECT_EQ(m.width, c.wantWidth);
  EXPECT_EQ(m.height, c.wantHeight);
  EXPECT_EQ(m.Depth(), c.wantDepth);
  EXPECT_EQ(m.modeNumber, c.wantMode);
}

INSTANTIATE_TEST_SUITE_P(Tables, ChooseVideoModeTest,
                         ::testing::Values(
                             // Plain VGA: mode 13h is the only row deeper than 4 bits.
                             Case{kVgaStandard, 640, 480, 24, 320, 200, 8, 0x13},
                             // The smallest covering mode, not a larger one of the same depth.
                             Case{kTsengEt4000, 640, 480, 8, 640, 480, 8, 0x2E},
                             Case{kTsengEt4000, 2000, 1500, 8, 1024, 768, 8, 0x38},
                             // Larger 15-bit rows count as 24 bits against a smaller 15-bit best.
                             Case{kEt4000HiColor, 640, 480, 24, 800, 600, 15, 0x30},
                             Case{kTsengEt4000, 640, 480, 24, 640, 480, 8, 0x2E},
                             Case{kTsengEt4000, 100, 100, 1, 320, 200, 1, 0x0D},
                             Case{kDynamiteW32, 1024, 768, 24, 1024, 768, 16, 0x38},
                             Case{kDynamiteW32, 640, 480, 24, 640, 480, 24, 0x2E},
                             Case{kTsengEt4000, 640, 480, 4, 640, 480, 4, 0x12},
                             Case{kTsengEt4000, 1280, 1024, 4, 1280, 1024, 4, 0x3D},
                             // Until the VESA modes are enumerated adapter 9 offers only 13h.
                             Case{kVesaCompatible, 1024, 768, 8, 320, 200, 8, 0x13}));

TEST(ChooseVideoModeDisabledRows, AreNeverChosenUnlessAllAre) {
  ResetAdapterTables();
  AdapterDef& a = AdapterTable()[kTsengEt4000];
  // Disable 640x480x8 (2Eh): the next covering row of that depth is taken.
  for (uint16_t i = 0; i < a.modeCount; ++i) {
    if (a.modeTable[i].modeNumber == 0x2E && a.modeTable[i].Depth() == 8) {
      a.modeTable[i].modeNumber = 0;
    }
  }
  VideoMode m = ChooseVideoMode(a.modeTable, a.modeCount, 640, 480, 8);
  EXPECT_EQ(m.modeNumber, 0x30);

  // The first row disabled: the start is the next enabled row, the
  // smallest remaining monochrome mode.
  a.modeTable[0].modeNumber = 0;
  m = ChooseVideoMode(a.modeTable, a.modeCount, 100, 100, 1);
  EXPECT_EQ(m.modeNumber, 0x0E);
  EXPECT_EQ(m.Depth(), 1);

  // Every row disabled: the last row comes back, disabled as it is.
  for (uint16_t i = 0; i < a.modeCount; ++i) a.modeTable[i].modeNumber = 0;
  m = ChooseVideoMode(a.modeTable, a.modeCount, 640, 480, 8);
  EXPECT_EQ(m.modeNumber, 0);
  EXPECT_EQ(m.width, 1024);
  EXPECT_EQ(m.Depth(), 8);
  ResetAdapterTables();
}

TEST(AdapterTableTest, NamesCountsAndAspects) {
  ResetAdapterTables();
  const auto& t = AdapterTable();
  const uint16_t counts[kAdapterCount] = {9, 15, 17, 16, 15, 13, 15, 16, 15,
                                          1, 23, 20, 21, 23, 23, 17, 34};
  for (int i = 0; i < kAdapterCount; ++i) {
    EXPECT_EQ(t[static_cast<size_t>(i)].modeCount, counts[i]) << "adapter " << i;
    EXPECT_EQ(t[static_cast<size_t>(i)].registerLevel, 3);
    EXPECT_LE(t[static_cast<size_t>(i)].name.size(), 20u);
  }
  EXPECT_EQ(t[kVesaCompatible].name, "VESA kompatibel");
  EXPECT_EQ(t[kAtiVgaWonderXl].name, "ATI VGA Won XL");
  // Aspect follows the resolution; memory is at A000h everywhere.
  for (const auto& a : t) {
    uint16_t n = 0;
    const VideoMode* rows = BuiltInModes(static_cast<int>(&a - t.data()), &n);
    for (uint16_t i = 0; i < n; ++i) {
      const VideoMode& m = rows[i];
      uint16_t want = (m.width == 320 && m.height == 200) || (m.width == 640 && m.height == 400)
                          ? 8333
                      : (m.width == 640 && m.height == 200) ? 4500
                      : (m.width == 640 && m.height == 350) ? 7750
                                                            : 10000;
      EXPECT_EQ(m.aspectX, want);
      EXPECT_EQ(m.aspectY, 10000);
      EXPECT_EQ(m.memoryKind, MemoryKind::kA000);
      EXPECT_EQ(m.blueFirst,
                m.Depth() == 24 && (m.modeNumber == 0x3E || a.name == "MegaEva 1024S" ||
                                    a.name == "Dynamite W32/i"));
    }
  }
  // Spot checks of rows in their table positions.
  EXPECT_EQ(t[kVideoSeven].modeTable[4], MakeMode(1024, 768, 1, 1, 0x63, 128));
  EXPECT_EQ(t[kParadise].modeTable[4], MakeMode(800, 600, 1, 1, 0x59, 100));
  EXPECT_EQ(t[kDynamiteW32].modeTable[1], MakeMode(640, 480, 1, 1, 0x11, 80));
  EXPECT_EQ(t[kDynamiteW32].modeTable[32], MakeMode(1024, 768, 16, 1, 0x38, 2048));
  EXPECT_EQ(t[kGenoa7900].modeTable[22], MakeMode(640, 480, 24, 1, 0x3E, 2048, true));
  EXPECT_EQ(t[kSpeedStar24].modeTable[22], MakeMode(640, 480, 24, 1, 0x2E, 2048));
  EXPECT_EQ(t[kVesaCompatible].modeTable[0], MakeMode(320, 200, 8, 1, 0x13, 320));
  EXPECT_EQ(t[kVesaCompatible].modeTable[8], MakeMode(640, 480, 1, 4, 0x12, 80));
}

}  // namespace
}  // namespace display
