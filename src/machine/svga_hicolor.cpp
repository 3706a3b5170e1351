/*
 * Builds the mode table of each HiColor board and answers the BIOS calls 10F0h-10F2h and 10E0h.
 * ChipInt10 looks a mode up by number, call kind and pixel format, since one number can stand for
 * several formats, and SetDirect enters it and writes the answer to AX. The board passed to the
 * constructor decides which modes exist and which calls are taken. TsengW32 adds port 3CBh, whose
 * bits reach the bank mapping through HighBankBits when the inherited Decode runs.
 */
#include "machine/svga_hicolor.h"

namespace machine {
namespace {

using F = PixelFormat;
constexpr ModeCall kCall = ModeCall::kChipCall;

// Four of these numbers are also 256-colour modes in Et4000Modes, so a lookup needs the call kind
// and format to tell them apart. The last size is bytes per line at two bytes a pixel: 640 x 2 =
// 1280.
void AddHiColor15(std::vector<ChipMode>& modes) {
  modes.insert(modes.end(), {
                                {0x13, 320, 200, F::kRgb555, 640, kCall},
                                {0x2D, 640, 350, F::kRgb555, 1280, kCall},
                                {0x2F, 640, 400, F::kRgb555, 1280, kCall},
                                {0x2E, 640, 480, F::kRgb555, 1280, kCall},
                                {0x30, 800, 600, F::kRgb555, 1600, kCall},
                            });
}

std::vector<ChipMode> BoardModes(HiColorBoard board) {
  std::vector<ChipMode> modes = Et4000Modes();
  AddHiColor15(modes);
  switch (board) {
    case HiColorBoard::kSpeedStar24:
      // The pixels take 640 x 3 = 1920 bytes of each 2048-byte line. Thirty-two such lines fill 64
      // KB exactly, so no pixel crosses a bank edge.
      modes.push_back({0x2E, 640, 480, F::kRgb24, 2048, kCall});
      break;
    case HiColorBoard::kGenoa7900:
      modes.push_back({0x3E, 640, 480, F::kBgr24, 2048, kCall});
      break;
    case HiColorBoard::kMegaEva:
      // The BIOS leaves lines of 1920 bytes; the program may widen them.
      modes.push_back({0x2E, 640, 480, F::kBgr24, 1920, kCall});
      break;
    case HiColorBoard::kW32:
      modes.push_back({0x3F, 1280, 1024, F::kLinear8, 1280});
      modes.push_back({0x38, 1024, 768, F::kRgb555, 2048, kCall});
      // Walks a copy, because push_back may move the vector's storage under the loop. Mode 38h has
      // to be added before this point to get its 5-6-5 twin.
      for (const ChipMode& m : std::vector<ChipMode>(modes)) {
        if (m.format == F::kRgb555) {
          ChipMode m565 = m;
          m565.format = F::kRgb565;
          modes.push_back(m565);
        }
      }
      modes.push_back({0x2E, 640, 480, F::kBgr24, 1920, kCall});
      break;
    case HiColorBoard::kEt4000HiColor:
      break;
  }
  return modes;
}

constexpr uint16_t kHiColorAnswer = 0x0010;  // AL = 10h supported, AH = 0 done

// DAC types that 10F1h reports.
uint8_t DacType(HiColorBoard board) {
  switch (board) {
    case HiColorBoard::kSpeedStar24:
      return 2;
    case HiColorBoard::kMegaEva:
      return 3;
    case HiColorBoard::kW32:
      return 2;
    default:
      return 1;
  }
}

bool Has24BitByFF(HiColorBoard b) { return b == HiColorBoard::kMegaEva || b == HiColorBoard::kW32; }

}  // namespace

TsengHiColor::TsengHiColor(Machine& machine, HiColorBoard board)
    : TsengHiColor(machine, board, 1024 * 1024, BoardModes(board)) {}

TsengHiColor::TsengHiColor(Machine& machine, HiColorBoard board, uint32_t videoMemoryBytes,
                           std::vector<ChipMode> modes)
    : TsengEt4000(machine, videoMemoryBytes, std::move(modes)), board_(board) {}

// Returns true in both cases because the call has been taken; a program sees a refusal by AX still
// holding the call number instead of 0010h.
bool TsengHiColor::SetDirect(const ChipMode* mode, Registers& regs) {
  // An unknown mode leaves everything as it was, AX included.
  if (!mode) return true;
  SetExtendedMode(*mode);
  regs.ax = kHiColorAnswer;
  return true;
}

bool TsengHiColor::ChipInt10(Registers& regs) {
  switch (regs.ax) {
    case 0x10F0: {
      // FFh is an escape, not a mode number, so it is tested before BL is looked up; the number is
      // then in BH.
      if (regs.BL() == 0xFF) {
        if (!Has24BitByFF(board_)) return true;
        return SetDirect(FindChipMode(regs.BH(), ModeCall::kChipCall, F::kBgr24), regs);
      }
      // Where a number has both 15- and 16-bit entries this picks the 15-bit one; 10F2h switches
      // to the other. Mode 3Eh has no 5-5-5 entry, so the Genoa reaches it by the second lookup.
      const ChipMode* m = FindChipMode(regs.BL(), ModeCall::kChipCall, F::kRgb555);
      if (!m && board_ == HiColorBoard::kGenoa7900) {
        m = FindChipMode(regs.BL(), ModeCall::kChipCall, F::kBgr24);
      }
      return SetDirect(m, regs);
    }
    case 0x10F1:
      regs.ax = kHiColorAnswer;
      regs.SetBL(DacType(board_));
      return true;
    case 0x10F2: {
      const ChipMode* now = ExtendedMode();
      uint8_t state = 0;
      if (now && now->format == F::kRgb555) state = 1;
      if (now && now->format == F::kRgb565) state = 2;
      if (now && BitsPerPixel(*now) == 24) state = 3;
      // Switches only between 15 and 16 bits; in other states the request is ignored and the
      // current state reported. In 5-5-5 mode 2Eh, BL = 2 finds the 5-6-5 entry on the W32 and
      // returns 2, while a board without one returns 1.
      if ((regs.BL() == 1 || regs.BL() == 2) && (state == 1 || state == 2)) {
        F want = regs.BL() == 1 ? F::kRgb555 : F::kRgb565;
        if (const ChipMode* m = FindChipMode(now->number, ModeCall::kChipCall, want)) {
          ChangeExtendedFormat(*m);
          state = regs.BL();
        }
      }
      regs.ax = kHiColorAnswer;
      regs.SetBL(state);
      return true;
    }
    case 0x10E0:
      if (board_ != HiColorBoard::kSpeedStar24) return false;
      return SetDirect(FindChipMode(regs.BL(), ModeCall::kChipCall, F::kRgb24), regs);
    default:
      return false;
  }
}

// 2 MB is 32 banks of 64 KB, one bit more than the four that 3CDh holds for each bank.
TsengW32::TsengW32(Machine& machine)
    : TsengHiColor(machine, HiColorBoard::kW32, 2 * 1024 * 1024, BoardModes(HiColorBoard::kW32)) {}

bool TsengW32::ExtOut(uint16_t port, uint8_t value) {
  if (port == 0x3CB) {
    extendedSegment_ = value;
    Decode();
    return true;
  }
  return TsengHiColor::ExtOut(port, value);
}

std::optional<uint8_t> TsengW32::ExtIn(uint16_t port) {
  if (port == 0x3CB) return extendedSegment_;
  return TsengHiColor::ExtIn(port);
}

void TsengW32::OnModeSet() {
  // Cleared before the base call, which ends in Decode and reads this field through HighBankBits;
  // the other order would map the old high bits.
  extendedSegment_ = 0;
  TsengHiColor::OnModeSet();
}

uint32_t TsengW32::HighBankBits(bool read) const {
  // With 3CBh = 10h the read bits give 10h and the write bits 0, so 3CDh = 43h then means read
  // bank 14h and write bank 3.
  uint32_t bits = read ? (extendedSegment_ >> 4) & 3u : extendedSegment_ & 3u;
  return bits << 4;
}

}  // namespace machine
