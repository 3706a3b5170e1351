#include <gtest/gtest.h>

#include "display/detect.h"
#include "display_fixture.h"
#include "machine/vesa_bios.h"

namespace display {
namespace {

uint16_t LargestDosBlock(machine::Machine& pc) {
  uint16_t largest = 0;
  pc.DpmiHost().AllocDosMemory(0xFFFF, &largest);
  return largest;
}

TEST(DetectAdapterTest, VesaBiosAddsItsModesToAdapter9) {
  DisplayMachine m(9);
  uint16_t freeBefore = LargestDosBlock(m.pc);
  DetectAdapter(false);
  EXPECT_EQ(CurrentAdapter.index, kVesaCompatible);
  const AdapterDef& a = AdapterTable()[kVesaCompatible];
  ASSERT_EQ(a.modeCount, 9 + 20);
  EXPECT_EQ(CurrentAdapter.def.modeCount, a.modeCount);
  // Fixed geometry for the known numbers, the rest from the BIOS.
  EXPECT_EQ(a.modeTable[9], ([] {
              VideoMode v = MakeMode(640, 400, 8, 1, 0x100, 640, true);
              return v;
            })());
  EXPECT_EQ(a.modeTable[11], MakeMode(800, 600, 1, 4, 0x102, 100, true));
  EXPECT_EQ(a.modeTable[28], MakeMode(1024, 768, 24, 1, 0x118, 3072, true));
  EXPECT_EQ(a.modeTable[17].aspectX, 8333);  // 320x200
  // The hint line was written and erased again; the stack block is gone.
  EXPECT_EQ(m.ScreenText().find("NoVESA"), std::string::npos);
  EXPECT_EQ(LargestDosBlock(m.pc), freeBefore);
  // The modes chosen from the new rows are the VESA ones.
  EXPECT_EQ(ChooseVideoMode(1024, 768, 8).modeNumber, 0x105);
}

TEST(DetectAdapterTest, DuplicateAndForeignVesaModes) {
  DisplayMachine m(9);
  auto& board = dynamic_cast<machine::VesaBoard&>(m.pc.Adapter());
  using F = machine::PixelFormat;
  board.AddMode({0x120, 640, 480, F::kLinear8, 640, machine::ModeCall::kChipCall});
  board.AddMode({0x121, 1152, 864, F::kLinear8, 1152, machine::ModeCall::kChipCall});
  board.SetModeList({0x101, 0x101, 0x120, 0x121, 0x150});
  DetectAdapter(false);
  const AdapterDef& a = AdapterTable()[kVesaCompatible];
  ASSERT_EQ(a.modeCount, 9 + 3);
  // 101h twice: two identical rows; 120h repeats 640x480x8 and is dropped;
  // 150h is refused by the BIOS.
  EXPECT_EQ(a.modeTable[9], a.modeTable[10]);
  EXPECT_EQ(a.modeTable[9].modeNumber, 0x101);
  EXPECT_EQ(a.modeTable[11], MakeMode(1152, 864, 8, 1, 0x121, 1152, true));
}

// A mode outside the standard numbers joins the table only as a graphics
// mode (attribute bit 4) with the extended information (bit 1) in one
// plane; each refused row has its own geometry, so a filter that let it
// through would add a row.
TEST(DetectAdapterTest, OnlyPackedGraphicsModesWithExtendedInformationJoin) {
  DisplayMachine m(9);
  struct Offered {
    uint16_t number, attributes, width, height;
    uint8_t planes;
  } offered[] = {
      {0x130, 0x0B, 1280, 960, 1},   // a text mode
      {0x131, 0x19, 1400, 1050, 1},  // no extended information
      {0x132, 0x1B, 1600, 1200, 4},  // four planes
      {0x133, 0x1B, 1152, 864, 1},   // the one that joins
  };
  auto previous = m.pc.Interrupts().Get(0x10);
  m.pc.Interrupts().Set(0x10, [&, previous](machine::Registers& r) {
    if (r.ax == 0x4F01) {
      for (const Offered& o : offered) {
        if (o.number != r.cx) continue;
        const uint32_t block = r.es * 16u + r.di;
        machine::Memory& mem = m.pc.Mem();
        for (uint32_t i = 0; i < 256; ++i) mem.Write8(block + i, 0);
        mem.Write16(block + 0x00, o.attributes);
        mem.Write16(block + 0x08, 0xA000);
        mem.Write16(block + 0x10, o.width);
        mem.Write16(block + 0x12, o.width);
        mem.Write16(block + 0x14, o.height);
        mem.Write8(block + 0x18, o.planes);
        mem.Write8(block + 0x19, 8);
        r.ax = 0x004F;
        return;
      }
    }
    (*previous)(r);
  });
  auto& board = dynamic_cast<machine::VesaBoard&>(m.pc.Adapter());
  board.SetModeList({0x130, 0x131, 0x132, 0x133});
  DetectAdapter(false);
  const AdapterDef& a = AdapterTable()[kVesaCompatible];
  ASSERT_EQ(a.modeCount, 9 + 1);
  EXPECT_EQ(a.modeTable[9], MakeMode(1152, 864, 8, 1, 0x133, 1152, true));
}

TEST(DetectAdapterTest, EnumerationStopsWhenTheTableIsFull) {
  DisplayMachine m(9);
  auto& board = dynamic_cast<machine::VesaBoard&>(m.pc.Adapter());
  std::vector<uint16_t> list(40, 0x101);
  board.SetModeList(list);
  DetectAdapter(false);
  EXPECT_EQ(AdapterTable()[kVesaCompatible].modeCount, kMaxModeRows);
}

TEST(DetectAdapterTest, WithoutVesa) {
  struct Case {
    int machineAdapter;
    bool noVesa;
    int expected;
  };
  for (Case c : {Case{9, true, kVgaStandard}, Case{4, true, kAti}, Case{15, true, kAti},
                 Case{3, true, kVideoSeven}, Case{2, true, kVgaStandard},
                 Case{2, false, kVgaStandard}, Case{4, false, kVgaStandard}}) {
    DisplayMachine m(c.machineAdapter);
    int vesaCalls = 0;
    auto previous = m.pc.Interrupts().Get(0x10);
    m.pc.Interrupts().Set(0x10, [&, previous](machine::Registers& r) {
      if (r.AH() == 0x4F) ++vesaCalls;
      (*previous)(r);
    });
    DetectAdapter(c.noVesa);
    EXPECT_EQ(CurrentAdapter.index, c.expected) << c.machineAdapter << " " << c.noVesa;
    if (c.noVesa) {
      EXPECT_EQ(vesaCalls, 0);
    }
    EXPECT_EQ(AdapterTable()[kVesaCompatible].modeCount, 1);
  }
}

}  // namespace
}  // namespace display
