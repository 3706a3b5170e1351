/*
 * Answers int 10h by turning the AH function in the guest's registers into calls on this class,
 * and sets video modes. The constructor hooks the vector and then sets mode 3, so a usable text
 * screen exists before the first call. The BIOS data area is the shared state: a mode set records
 * mode, columns, page size and CRTC port there, and the cursor, page and output methods read them
 * back on later calls. Hardware is reached through index/data port pairs and through writes to the
 * video window, so the adapter's register state decides where a byte lands.
 */
#include "machine/video_bios.h"

#include <array>

#include "machine/dos.h"
#include "machine/machine.h"
#include "machine/text_font.h"
#include "machine/vga.h"
#include "machine/vga_ports.h"
#include "machine/video_bios_data.h"

namespace machine {

namespace {

constexpr uint8_t kModeSetVgaActive = 0x01;
constexpr uint8_t kModeSet400Lines = 0x10;
constexpr uint8_t kModeSetDisplaySwitching = 0x40;
constexpr uint8_t kNoDefaultPalette = 0x08;
constexpr uint8_t kNoClear = 0x80;
constexpr uint8_t kDccVgaColour = 0x08;

// The option ROM header of the video BIOS: signature and 32 KB size.
constexpr std::array<uint8_t, 3> kRomHeader = {0x55, 0xAA, 0x40};

}  // namespace

// The handler captures this, so the object must stay at its address while the vector is in use.
// The options byte has to be stored before SetMode, which tests its bit 3 for the default palette
// while SetDac tests bit 1 for grey summing. The three flags make 51h, with both of those bits
// clear, so mode 3 comes up with its colour palette loaded.
VideoBios::VideoBios(Machine& machine) : machine_(machine) {
  machine_.Mem().LoadRom(Memory::kVideoRomStart, kRomHeader.data(), kRomHeader.size());
  machine_.Interrupts().Set(0x10, [this](Registers& r) { Int10(r); });
  SetBda8(bda::kModeSetOptions, kModeSetVgaActive | kModeSet400Lines | kModeSetDisplaySwitching);
  SetBda8(bda::kSwitches, 0x09);
  SetBda8(bda::kDisplayCombination, 0x0B);
  SetMode(0x03);
}

uint8_t VideoBios::Bda8(uint16_t offset) const {
  return *machine_.Mem().Direct(Memory::kBiosDataArea + offset, 1);
}
// Assembles the word low byte first, as the guest stores it, whatever the host's byte order.
uint16_t VideoBios::Bda16(uint16_t offset) const {
  const uint8_t* p = machine_.Mem().Direct(Memory::kBiosDataArea + offset, 2);
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
void VideoBios::SetBda8(uint16_t offset, uint8_t value) {
  *machine_.Mem().Direct(Memory::kBiosDataArea + offset, 1) = value;
}
void VideoBios::SetBda16(uint16_t offset, uint16_t value) {
  uint8_t* p = machine_.Mem().Direct(Memory::kBiosDataArea + offset, 2);
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

// Valid once SetModeNumber has stored the port; the mono or colour choice of the mode set reaches
// later CRTC and attribute accesses this way.
uint16_t VideoBios::CrtcPort() const { return Bda16(bda::kCrtcBase); }

void VideoBios::OutIndexed(uint16_t port, uint8_t index, uint8_t value) {
  machine_.Io().Out8(port, index);
  machine_.Io().Out8(static_cast<uint16_t>(port + 1), value);
}

// The index must go out first, since it selects which register the data port shows.
uint8_t VideoBios::InIndexed(uint16_t port, uint8_t index) {
  machine_.Io().Out8(port, index);
  return machine_.Io().In8(static_cast<uint16_t>(port + 1));
}

bool VideoBios::TextMode() const {
  const VideoModeInfo* mode = machine_.Adapter().FindMode(Bda8(bda::kVideoMode));
  return mode && mode->text;
}

void VideoBios::Int10(Registers& regs) {
  switch (regs.AH()) {
    case 0x00:
      SetMode(regs.AL());
      break;
    case 0x01:
      SetCursorShape(regs.CH(), regs.CL());
      break;
    case 0x02:
      SetCursorPosition(regs.BH(), regs.DH(), regs.DL());
      break;
    // CX returns the shape as the program gave it, not the lines scaled for a taller cell that
    // SetCursorShape puts in the CRTC. Row 5, column 10 gives DX = 050Ah.
    case 0x03: {
      Cell c = CursorPosition(regs.BH());
      regs.dx = static_cast<uint16_t>((c.row << 8) | c.col);
      regs.cx = Bda16(bda::kCursorShape);
      break;
    }
    case 0x05:
      SetActivePage(regs.AL());
      break;
    case 0x06:
    case 0x07:
      Scroll(regs.AL(), regs.AH() == 0x06, regs.BH(), regs.CH(), regs.CL(), regs.DH(), regs.DL());
      break;
    // The word read has the character in its low byte and the attribute in its high byte, which is
    // the AL/AH layout the caller expects. In graphics modes AX stays as it was.
    case 0x08: {
      if (!TextMode()) break;
      Cell c = CursorPosition(regs.BH());
      uint32_t a = CellAddress(regs.BH(), c.row, c.col);
      regs.ax = machine_.Mem().Read16(a);
      break;
    }
    case 0x09:
    case 0x0A:
      WriteCharacters(regs.BH(), regs.AL(), regs.BL(), regs.cx, regs.AH() == 0x09);
      break;
    // Mirroring sits here rather than in Teletype, so text that the host side sends directly
    // through Teletype or TeletypeText is not copied to standard output.
    case 0x0E: {
      Teletype(regs.AL(), regs.BL());
      const char ch = static_cast<char>(regs.AL());
      if (mirrorTeletype_ && TextMode()) machine_.Dos().MirrorToHost(std::string_view(&ch, 1));
      break;
    }
    // Bit 7 of AL repeats the no-clear flag of the last mode set: mode 3 set with 83h reads back
    // as 83h.
    case 0x0F:
      regs.SetAL(
          static_cast<uint8_t>(Bda8(bda::kVideoMode) | (Bda8(bda::kVideoControl) & kNoClear)));
      regs.SetAH(static_cast<uint8_t>(Bda16(bda::kColumns)));
      regs.SetBH(Bda8(bda::kActivePage));
      break;
    case 0x10:
      Palette(regs);
      break;
    case 0x12:
      if (regs.BL() == 0x10) {  // EGA information
        regs.SetBH(machine_.Adapter().MonoPorts() ? 1 : 0);
        regs.SetBL(0x03);  // 256 KB
        regs.SetCH(0x00);
        regs.SetCL(Bda8(bda::kSwitches) & 0x0F);
      }
      break;
    case 0x1A:
      if (regs.AL() == 0x00) {
        regs.SetAL(0x1A);
        regs.SetBL(kDccVgaColour);
        regs.SetBH(0x00);
      } else if (regs.AL() == 0x01) {
        regs.SetAL(0x1A);
      }
      break;
    default:
      break;
  }
}

bool VideoBios::SetMode(uint8_t modeAndFlag) {
  return SetModeNumber(modeAndFlag & 0x7F, !(modeAndFlag & kNoClear));
}

bool VideoBios::SetModeNumber(uint16_t number, bool clear) {
  Vga& vga = machine_.Adapter();
  const VideoModeInfo* mode = vga.FindMode(number);
  // Both checks come before the first write to the data area, so a refused mode leaves the
  // recorded mode, cursors and page untouched.
  if (!mode || !vga.SetMode(number)) return false;

  const bool mono = vga.MonoPorts();
  const uint16_t crtc = mono ? vga_port::kCrtcIndexMono : vga_port::kCrtcIndexColour;
  // The field is one byte, so numbers from 100h up are folded down by 98h: 101h is stored as 69h.
  SetBda8(bda::kVideoMode, static_cast<uint8_t>(number < 0x100 ? number : number - 0x98));
  SetBda16(bda::kColumns, static_cast<uint16_t>(mode->columns));
  SetBda16(bda::kPageSize, static_cast<uint16_t>(mode->pageBytes));
  SetBda16(bda::kPageStart, 0);
  for (int p = 0; p < 8; ++p) SetBda16(static_cast<uint16_t>(bda::kCursorPositions + 2 * p), 0);
  SetBda8(bda::kActivePage, 0);
  SetBda16(bda::kCrtcBase, crtc);
  SetBda8(bda::kModeControl, mode->text ? 0x29 : 0x09);
  SetBda8(bda::kCgaPalette, mode->text ? 0x30 : 0x3F);
  SetBda8(bda::kRowsMinusOne, static_cast<uint8_t>(mode->rows - 1));
  SetBda16(bda::kCharHeight, static_cast<uint16_t>(mode->charHeight));
  // Memory is counted in 64 KB blocks, capped at four, and stored as count minus one in bits 6-5:
  // 256 KB or more gives 3 << 5 = 60h. Bit 0, the cursor emulation switch, is carried over from
  // before the mode set.
  uint32_t memoryBlocks = vga.VideoMemoryBytes() / 0x10000;
  uint8_t memoryBits = static_cast<uint8_t>(((memoryBlocks >= 4 ? 4 : memoryBlocks) - 1) << 5);
  SetBda8(bda::kVideoControl, static_cast<uint8_t>((clear ? 0 : kNoClear) | memoryBits |
                                                   (Bda8(bda::kVideoControl) & 0x01)));

  if (clear) {
    if (mode->text) {
      uint32_t base = static_cast<uint32_t>(mode->segment) << 4;
      // Fills 32 KB with spaces in attribute 07h, which covers the whole text window and so all
      // its pages.
      for (uint32_t a = 0; a < 0x8000; a += 2) machine_.Mem().Write16(base + a, 0x0720);
    } else {
      vga.ClearVideoMemory();
    }
  }
  // The font loader looks the mode up from the data area, so it must run after kVideoMode has been
  // written above.
  if (mode->text) {
    LoadTextFont();
    SetBda16(bda::kCursorShape, 0x0607);
  }
  if (!(Bda8(bda::kModeSetOptions) & kNoDefaultPalette)) LoadDefaultDac(*mode);
  return true;
}

void VideoBios::LoadTextFont() {
  const VideoModeInfo* mode = machine_.Adapter().FindMode(Bda8(bda::kVideoMode));
  if (!mode || !mode->text) return;
  // Plane 2 opened at A000h as a sequential 64 KB map, as the BIOS's font
  // loader does, then the mode's own values back.
  OutIndexed(vga_port::kSequencerIndex, 0x02, 0x04);
  // Chain-4 and odd/even are switched off so that consecutive CPU addresses reach consecutive
  // bytes of plane 2.
  OutIndexed(vga_port::kSequencerIndex, 0x04, 0x07);
  OutIndexed(vga_port::kGraphicsIndex, 0x04, 0x02);
  OutIndexed(vga_port::kGraphicsIndex, 0x05, 0x00);
  OutIndexed(vga_port::kGraphicsIndex, 0x06, 0x04);
  Memory& mem = machine_.Mem();
  // Characters occupy 32-byte slots although the font has 16 lines; the rest is zeroed. Character
  // 41h starts at A0000h + 65 * 32 = A0820h.
  for (uint32_t c = 0; c < 256; ++c) {
    for (uint32_t line = 0; line < 32; ++line) {
      uint8_t bits = line < 16 ? kTextFont8x16[c * 16 + line] : 0;
      mem.Write8(0xA0000 + c * 32 + line, bits);
    }
  }
  // The sequencer array starts at register 01h, so register 02h is at [1] and 04h at [3]; the
  // graphics array is indexed by register number. Without this restore, text writes would keep
  // going to the font plane.
  const VgaRegisterSet& r = *mode->registers;
  OutIndexed(vga_port::kSequencerIndex, 0x02, r.sequencer[1]);
  OutIndexed(vga_port::kSequencerIndex, 0x04, r.sequencer[3]);
  OutIndexed(vga_port::kGraphicsIndex, 0x04, r.graphics[4]);
  OutIndexed(vga_port::kGraphicsIndex, 0x05, r.graphics[5]);
  OutIndexed(vga_port::kGraphicsIndex, 0x06, r.graphics[6]);
}

// Goes through SetDac, so a default palette is loaded in greys when grey summing is on. The pixel
// mask is opened to FFh first, because a mask left by a program would hide part of the new table.
void VideoBios::LoadDefaultDac(const VideoModeInfo& mode) {
  auto table = DefaultDacTable(mode.palette);
  machine_.Io().Out8(vga_port::kPixelMask, 0xFF);
  for (int i = 0; i < 256; ++i)
    SetDac(static_cast<uint8_t>(i), table[i][0], table[i][1], table[i][2]);
}

}  // namespace machine
