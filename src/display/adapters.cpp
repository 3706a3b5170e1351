/*
 * Builds the adapter table from a constant row list and the built-in modes, tracks the current
 * adapter and mode, and picks the mode that suits an image. The table is built on first use, and
 * its rows point into separate mode storage. CurrentAdapter holds a copy of its row: it shares the
 * mode rows with the table, but a changed mode count reaches it only when the row is copied again.
 * SelectAdapter has to run before the ChooseVideoMode without a table argument, which reads that
 * copy.
 */
#include "display/adapters.h"

#include <algorithm>

#include "display/adapter_routines.h"
#include "display/mode_set.h"
#include "machine/cp437.h"
#include "machine/machine.h"
#include "store/text_screen.h"

namespace display {
namespace {

struct AdapterRow {
  std::string_view name;
  BankSwitchKind bank;
  SetModeKind setMode;
  RestoreTextKind restore;
};

constexpr auto kVgaName = "VGA Standard"_cp437;
constexpr auto kEt3000Name = "Tseng ET3000"_cp437;
constexpr auto kEt4000Name = "Tseng ET4000"_cp437;
constexpr auto kVideoSevenName = "Video Seven"_cp437;
constexpr auto kAtiName = "ATI"_cp437;
constexpr auto kTrident8800Name = "Trident 8800"_cp437;
constexpr auto kTrident8900Name = "Trident 8900"_cp437;
constexpr auto kParadiseName = "Paradise"_cp437;
constexpr auto kOakName = "OAK"_cp437;
constexpr auto kVesaName = "VESA kompatibel"_cp437;
constexpr auto kSpeedStar24Name = "SpeedStar 24"_cp437;
constexpr auto kSpeedStar24XName = "Speedstar 24X"_cp437;
constexpr auto kEt4000HiColorName = "ET4000 HiColor"_cp437;
constexpr auto kGenoaName = "Genoa 7900/24"_cp437;
constexpr auto kMegaEvaName = "MegaEva 1024S"_cp437;
constexpr auto kAtiXlName = "ATI VGA Won XL"_cp437;
constexpr auto kW32Name = "Dynamite W32/i"_cp437;

using B = BankSwitchKind;
using S = SetModeKind;
using R = RestoreTextKind;

// The position in this list is the adapter number, so the order must stay that of AdapterIndex.
// SelectAdapter(10), for example, takes the SpeedStar 24 row, which switches banks like an ET4000
// but has its own mode set.
constexpr std::array<AdapterRow, kAdapterCount> kRows{{
    {kVgaName, B::kNone, S::kBios, R::kBios},
    {kEt3000Name, B::kEt3000, S::kBios, R::kBios},
    {kEt4000Name, B::kEt4000, S::kBios, R::kBios},
    {kVideoSevenName, B::kVideoSeven, S::kVideoSeven, R::kVideoSeven},
    {kAtiName, B::kAti, S::kBios, R::kBios},
    {kTrident8800Name, B::kTrident, S::kTrident, R::kBios},
    {kTrident8900Name, B::kTrident, S::kTrident, R::kBios},
    {kParadiseName, B::kParadise, S::kBios, R::kBios},
    {kOakName, B::kOak, S::kBios, R::kBios},
    {kVesaName, B::kVesa, S::kVesa, R::kBios},
    {kSpeedStar24Name, B::kEt4000, S::kSpeedStar24, R::kBios},
    {kSpeedStar24XName, B::kParadise, S::kBios, R::kBios},
    {kEt4000HiColorName, B::kEt4000, S::kTsengHiColor, R::kBios},
    {kGenoaName, B::kEt4000, S::kGenoa, R::kBios},
    {kMegaEvaName, B::kEt4000, S::kMegaEva, R::kBios},
    {kAtiXlName, B::kAti, S::kBios, R::kBios},
    {kW32Name, B::kW32, S::kW32, R::kBios},
}};

// The mode rows live outside the table because AdapterDef holds just a pointer to them. A reset
// refills them in place, so pointers already copied into CurrentAdapter stay valid.
std::array<std::array<VideoMode, kMaxModeRows>, kAdapterCount> modeRows{};

std::array<AdapterDef, kAdapterCount> MakeTable() {
  std::array<AdapterDef, kAdapterCount> table{};
  for (int i = 0; i < kAdapterCount; ++i) {
    const AdapterRow& row = kRows[static_cast<size_t>(i)];
    AdapterDef& a = table[static_cast<size_t>(i)];
    uint16_t count = 0;
    const VideoMode* rows = BuiltInModes(i, &count);
    auto& storage = modeRows[static_cast<size_t>(i)];
    // Clearing the whole block first keeps enumerated VESA rows from surviving a reset. The copy
    // below does not check its length, so count must not exceed kMaxModeRows.
    storage.fill(VideoMode{});
    std::copy(rows, rows + count, storage.begin());
    a.name = row.name;
    // Adapter 9 offers only mode 13h until the VESA enumeration ran.
    a.modeCount = i == kVesaAdapter ? 1 : count;
    a.modeTable = storage.data();
    a.bankKind = row.bank;
    a.setModeKind = row.setMode;
    a.restoreKind = row.restore;
    a.bankSwitch = BankSwitchFor(row.bank);
    a.setMode = SetModeFor(row.setMode);
    a.restoreText = RestoreTextFor(row.restore);
    a.registerLevel = 3;
  }
  return table;
}

std::array<AdapterDef, kAdapterCount>& Table() {
  static std::array<AdapterDef, kAdapterCount> table = MakeTable();
  return table;
}

}  // namespace

CurrentAdapterState CurrentAdapter;
VideoMode CurrentMode;

std::array<AdapterDef, kAdapterCount>& AdapterTable() { return Table(); }

void ResetAdapterTables() { Table() = MakeTable(); }

void SelectAdapter(uint16_t index) {
  if (index >= kAdapterCount) {
    store::WriteLn("Nicht unterstützter VGA-Typ!"_cp437);
    // Terminate must not return, since the index goes into the table unchecked below.
    machine::Machine::Current().Terminate(1);
  }
  const AdapterDef& def = Table()[index];
  CurrentAdapter.index = static_cast<uint8_t>(index);
  CurrentAdapter.def = def;
  CurrentMode = def.modeTable[0];
  UseAdapterRoutines();
}

VideoMode ChooseVideoMode(uint16_t width, uint16_t height, uint16_t bits) {
  return ChooseVideoMode(CurrentAdapter.def.modeTable, CurrentAdapter.def.modeCount, width, height,
                         bits);
}

// One pass over the table with a running best, so the row order can decide the result. Rows with
// mode number 0 are disabled and cannot replace the best; an empty table gives a default
// VideoMode.
VideoMode ChooseVideoMode(const VideoMode* table, uint16_t count, uint16_t width, uint16_t height,
                          uint16_t bits) {
  if (count == 0) return VideoMode{};
  uint16_t first = 0;
  while (first < count && table[first].modeNumber == 0) ++first;
  // With every row disabled the last one is returned, so the caller can get a mode whose number is
  // 0.
  if (first == count) return table[count - 1];

  VideoMode best = table[first];
  for (uint16_t i = first + 1; i < count; ++i) {
    const VideoMode& m = table[i];
    unsigned depthBest = best.Depth();
    // A direct-colour mode counts as good as 24 bits against a smaller one.
    if (depthBest < bits && depthBest >= 15 && best.width > m.width && best.height > m.height) {
      depthBest = 24;
    }
    unsigned depthM = m.Depth();
    // The same allowance for the candidate: for an 800x600 image of 24 bits, a 15-bit 800x600 row
    // can so replace a 24-bit 640x480 one.
    if (depthM < bits && depthM >= 15 && (m.width > best.width || m.height > best.height)) {
      depthM = 24;
    }
    bool enabled = m.modeNumber != 0;
    bool take = false;
    // Too few colours so far: any deeper mode wins whatever its size, and at equal depth one that
    // grows in a direction where the best is still smaller than the image.
    if (depthBest < bits) {
      take =
          enabled && (depthM > depthBest ||
                      (depthM == depthBest && ((m.width >= best.width && best.width < width) ||
                                               (m.height >= best.height && best.height < height))));
    } else if (best.width < width || best.height < height) {
      // Deep enough but too small: the candidate must grow in one direction without shrinking in
      // the other, and keep the depth.
      bool larger = (m.height >= best.height && m.width > best.width) ||
                    (m.height > best.height && m.width >= best.width);
      take = enabled && larger && depthM >= bits;
    } else {
      // The image already fits, so the search now shrinks towards it: for 600x400 in 8 bits,
      // 640x480 replaces 800x600. Equal rows pass too, so the later one wins.
      take = enabled && width <= m.width && m.width <= best.width && height <= m.height &&
             m.height <= best.height && bits <= depthM && depthM <= depthBest;
    }
    if (take) best = m;
  }
  return best;
}

}  // namespace display
