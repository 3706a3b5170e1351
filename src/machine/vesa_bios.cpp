/*
 * Answers the VESA calls of INT 10h from one table of modes. ChipInt10 picks a handler by AL, and
 * each handler takes its arguments from the caller's registers, writes any result block at ES:DI
 * and leaves a status in AX. A mode set goes through SvgaChip, while the current mode number and
 * the window position are kept here so that later calls can report them. The mode list that 4F00h
 * hands out is separate from the mode table that 4F01h and 4F02h search.
 */
#include "machine/vesa_bios.h"

#include <array>

#include "machine/dpmi.h"
#include "machine/machine.h"

namespace machine {
namespace {

using F = PixelFormat;
constexpr ModeCall kCall = ModeCall::kChipCall;
constexpr uint32_t kVideoMemory = 4 * 1024 * 1024;
// AL = 4Fh tells the caller that the VESA call is answered; AH is 0 for success and 1 for failure.
constexpr uint16_t kSuccess = 0x004F;
constexpr uint16_t kFailed = 0x014F;
constexpr uint32_t kOemStringOffset = 0x0100;
constexpr char kOemString[] = "Virtual SVGA VBE 1.2";
// The mode list goes into the reserved part of the caller's block.
constexpr uint32_t kModeListOffset = 0x22;
constexpr uint32_t kInfoBlockBytes = 256;

// The last number of an entry is its pitch in bytes, for planar modes that of one plane: 800
// pixels take 800 / 8 = 100 bytes in mode 102h, 640 pixels of 24 bits take 1920 in 112h.
std::vector<ChipMode> StandardVesaModes() {
  return {
      {0x100, 640, 400, F::kLinear8, 640, kCall},   {0x101, 640, 480, F::kLinear8, 640, kCall},
      {0x102, 800, 600, F::kPlanar4, 100, kCall},   {0x103, 800, 600, F::kLinear8, 800, kCall},
      {0x104, 1024, 768, F::kPlanar4, 128, kCall},  {0x105, 1024, 768, F::kLinear8, 1024, kCall},
      {0x106, 1280, 1024, F::kPlanar4, 160, kCall}, {0x107, 1280, 1024, F::kLinear8, 1280, kCall},
      {0x10D, 320, 200, F::kRgb555, 640, kCall},    {0x10E, 320, 200, F::kRgb565, 640, kCall},
      {0x10F, 320, 200, F::kBgr24, 960, kCall},     {0x110, 640, 480, F::kRgb555, 1280, kCall},
      {0x111, 640, 480, F::kRgb565, 1280, kCall},   {0x112, 640, 480, F::kBgr24, 1920, kCall},
      {0x113, 800, 600, F::kRgb555, 1600, kCall},   {0x114, 800, 600, F::kRgb565, 1600, kCall},
      {0x115, 800, 600, F::kBgr24, 2400, kCall},    {0x116, 1024, 768, F::kRgb555, 2048, kCall},
      {0x117, 1024, 768, F::kRgb565, 2048, kCall},  {0x118, 1024, 768, F::kBgr24, 3072, kCall},
  };
}

struct ColourLayout {
  uint8_t bits, model;
  std::array<uint8_t, 8> fields;  // red, green, blue, reserved: size, position
};

// The fields are pairs of size and position. In RGB 5:6:5, {5, 11, 6, 5, 5, 0} puts red in bits
// 15-11, green in bits 10-5 and blue in bits 4-0. Planar and 8-bit modes have no direct colour
// fields, so theirs stay zero.
ColourLayout LayoutOf(F format) {
  switch (format) {
    case F::kPlanar4:
      return {4, 3, {}};
    case F::kRgb555:
      return {15, 6, {5, 10, 5, 5, 5, 0, 1, 15}};
    case F::kRgb565:
      return {16, 6, {5, 11, 6, 5, 5, 0, 0, 0}};
    case F::kRgb24:
    case F::kBgr24:
      return {24, 6, {8, 16, 8, 8, 8, 0, 0, 0}};
    default:
      return {8, 4, {}};
  }
}

void Put16(uint8_t* b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// The list starts as a copy of the table's numbers. The string is stored with its terminating
// zero, because callers receive just a pointer to it.
VesaBoard::VesaBoard(Machine& machine) : SvgaChip(machine, kVideoMemory, StandardVesaModes()) {
  for (const ChipMode& m : Modes()) modeList_.push_back(m.number);
  PutRomBytes(kOemStringOffset, kOemString, sizeof kOemString);
}

// Works on a copy of the table and hands the whole back to the base class. modeList_ is not
// touched, so 4F00h does not list the new number until SetModeList names it.
void VesaBoard::AddMode(const ChipMode& mode) {
  std::vector<ChipMode> modes = Modes();
  modes.push_back(mode);
  ReplaceModes(std::move(modes));
}

// False leaves a call with another AH unclaimed. An unknown 4Fxx function is still claimed, with
// the failure status in AX.
bool VesaBoard::ChipInt10(Registers& regs) {
  if (regs.AH() != 0x4F) return false;
  switch (regs.AL()) {
    case 0x00:
      ControllerInfo(regs);
      break;
    case 0x01:
      ModeInfo(regs);
      break;
    case 0x02:
      SetVesaMode(regs);
      break;
    case 0x03:
      regs.ax = kSuccess;
      // currentVesaMode_ keeps its old value when a plain BIOS mode is set, so it counts only
      // while an extended mode is on.
      regs.bx = ExtendedMode() ? currentVesaMode_ : CurrentBiosMode();
      break;
    case 0x05:
      WindowControl(regs);
      break;
    default:
      regs.ax = kFailed;
      break;
  }
  return true;
}

void VesaBoard::ControllerInfo(Registers& regs) {
  std::array<uint8_t, kInfoBlockBytes> block{};
  block[0] = 'V';
  block[1] = 'E';
  block[2] = 'S';
  block[3] = 'A';
  Put16(block.data(), 0x04, 0x0102);
  Put16(block.data(), 0x06, static_cast<uint16_t>(kOemStringOffset));
  Put16(block.data(), 0x08, 0xC000);
  // Capabilities (0Ah): a fixed 6-bit DAC.
  size_t listEnd = kModeListOffset;
  for (uint16_t mode : modeList_) {
    // Needs room for this number and the FFFFh terminator. From 22h on that allows 110 modes, with
    // the terminator at FEh at the latest; further ones are dropped.
    if (listEnd + 4 > kInfoBlockBytes) break;
    Put16(block.data(), listEnd, mode);
    listEnd += 2;
  }
  Put16(block.data(), listEnd, 0xFFFF);
  // The list pointer leads back into the caller's own block, so the list lasts only as long as the
  // caller keeps that block.
  Put16(block.data(), 0x0E, static_cast<uint16_t>(regs.di + kModeListOffset));
  Put16(block.data(), 0x10, regs.es);
  Put16(block.data(), 0x12, static_cast<uint16_t>(kVideoMemory / 0x10000));
  Dpmi& dpmi = machine_.DpmiHost();
  machine_.Mem().WriteBlock(dpmi.Linear(regs.es, regs.di, block.size()), block.data(),
                            block.size());
  regs.ax = kSuccess;
}

void VesaBoard::ModeInfo(Registers& regs) {
  // An unknown number returns before anything is written, so the caller's buffer stays as it was.
  const ChipMode* m = FindChipMode(regs.cx, ModeCall::kChipCall);
  if (!m) {
    regs.ax = kFailed;
    return;
  }
  std::array<uint8_t, 256> info{};
  ColourLayout layout = LayoutOf(m->format);
  // Supported, extended information, colour, graphics.
  Put16(info.data(), 0x00, 0x001B);
  info[0x02] = 0x07;  // window A exists, readable, writable
  info[0x03] = 0x00;  // no window B
  Put16(info.data(), 0x04, kGranularityKb);
  Put16(info.data(), 0x06, kWindowKb);
  Put16(info.data(), 0x08, 0xA000);
  Put16(info.data(), 0x0A, 0x0000);
  Put16(info.data(), 0x10, m->pitch);
  Put16(info.data(), 0x12, m->width);
  Put16(info.data(), 0x14, m->height);
  info[0x16] = 8;
  info[0x17] = 16;
  info[0x18] = (m->format == F::kPlanar4) ? 4 : 1;
  info[0x19] = layout.bits;
  info[0x1A] = 1;
  info[0x1B] = layout.model;
  info[0x1C] = 0;
  uint32_t frameBytes =
      static_cast<uint32_t>(m->pitch) * m->height * ((m->format == F::kPlanar4) ? 4u : 1u);
  // The field holds the number of pages less one: 640x480 in 8 bits takes 307200 bytes, 4 MB holds
  // 13 such frames, and 12 is stored. Planar frames count all four planes. The cap keeps the value
  // within a byte.
  uint32_t pages = frameBytes ? kVideoMemory / frameBytes : 1;
  info[0x1D] = static_cast<uint8_t>(pages > 256 ? 255 : pages - 1);
  info[0x1E] = 1;
  for (size_t i = 0; i < layout.fields.size(); ++i) info[0x1F + i] = layout.fields[i];
  Dpmi& dpmi = machine_.DpmiHost();
  machine_.Mem().WriteBlock(dpmi.Linear(regs.es, regs.di, info.size()), info.data(), info.size());
  regs.ax = kSuccess;
}

void VesaBoard::SetVesaMode(Registers& regs) {
  // Bit 15 is a flag and not part of the number, so 8101h selects mode 101h.
  uint16_t number = regs.bx & 0x7FFF;
  if (number < 0x100) {
    regs.ax = SetModeByNumber(static_cast<uint8_t>(number)) ? kSuccess : kFailed;
    return;
  }
  const ChipMode* m = FindChipMode(number, ModeCall::kChipCall);
  if (!m) {
    regs.ax = kFailed;
    return;
  }
  SetExtendedMode(*m);
  currentVesaMode_ = number;
  regs.ax = kSuccess;
}

void VesaBoard::WindowControl(Registers& regs) {
  if (regs.BL() != 0) {  // only window A exists
    regs.ax = kFailed;
    return;
  }
  if (regs.BH() == 0) {
    // DX counts 4 KB steps: 16 moves the window to byte 65536, and 1023 is the last position
    // inside the 4 MB. A refused position leaves the window where it was.
    uint32_t bytes = static_cast<uint32_t>(regs.dx) * kGranularityKb * 1024u;
    if (bytes >= kVideoMemory) {
      regs.ax = kFailed;
      return;
    }
    windowPosition_ = regs.dx;
    SetBanks(bytes, bytes);
  } else if (regs.BH() == 1) {
    regs.dx = windowPosition_;
  } else {
    regs.ax = kFailed;
    return;
  }
  regs.ax = kSuccess;
}

// The remembered position and the banks are reset together, so that a position query after a mode
// set agrees with what the window shows.
void VesaBoard::OnModeSet() {
  windowPosition_ = 0;
  SetBanks(0, 0);
}

}  // namespace machine
