// The palette calls of the video BIOS (AH=10h): attribute registers,
// border, blink/intensity, DAC registers one by one and in blocks, colour
// pages, pixel mask and grey-scale summing.
#include <algorithm>

#include "machine/machine.h"
#include "machine/vga.h"
#include "machine/vga_ports.h"
#include "machine/video_bios.h"
#include "machine/video_bios_data.h"

namespace machine {

namespace {

// Bit of kModeSetOptions that makes SetDac store greys.
constexpr uint8_t kGreySumming = 0x02;
constexpr uint8_t kPaletteRegisters = 16;
constexpr uint8_t kLastAttributeRegister = AttributeController::kColourSelect;
constexpr uint8_t kBlinkBit = 0x08;

// The weights add up to 100 and the 50 rounds to nearest: full green (0, 63, 0) gives 3767 / 100 =
// 37, full white gives 63. A grey input comes back unchanged, so summing twice does no harm.
uint8_t Grey(uint8_t r, uint8_t g, uint8_t b) {
  int v = (30 * r + 59 * g + 11 * b + 50) / 100;
  return static_cast<uint8_t>(std::min(v, 63));
}

}  // namespace

// Index and value share one port, and an internal flip-flop decides which is meant; reading input
// status 1 resets it to index. Selecting an index without the palette address source bit cuts the
// palette off from the display, so the last write sets that bit again; without it the screen would
// stay blank. The index must not carry that bit itself.
void VideoBios::WriteAttribute(uint8_t index, uint8_t value) {
  Ports& io = machine_.Io();
  io.In8(static_cast<uint16_t>(CrtcPort() + vga_port::kStatus1FromCrtc));  // flip-flop to index
  io.Out8(vga_port::kAttribute, index);
  io.Out8(vga_port::kAttribute, value);
  io.Out8(vga_port::kAttribute, AttributeController::kPaletteAddressSource);
}

uint8_t VideoBios::ReadAttribute(uint8_t index) {
  Ports& io = machine_.Io();
  io.In8(static_cast<uint16_t>(CrtcPort() + vga_port::kStatus1FromCrtc));
  io.Out8(vga_port::kAttribute, index);
  uint8_t v = io.In8(vga_port::kAttributeRead);
  // Reading the value does not move the flip-flop, which still expects data. Without this reset
  // the next write would be stored into the register just read.
  io.In8(static_cast<uint16_t>(CrtcPort() + vga_port::kStatus1FromCrtc));
  io.Out8(vga_port::kAttribute, AttributeController::kPaletteAddressSource);
  return v;
}

// Components run from 0 to 63. With grey summing on, all three become the same weighted value, so
// palette loads through here follow the option, including the default one at a mode set.
void VideoBios::SetDac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  if (Bda8(bda::kModeSetOptions) & kGreySumming) r = g = b = Grey(r & 0x3F, g & 0x3F, b & 0x3F);
  Ports& io = machine_.Io();
  io.Out8(vga_port::kDacWriteIndex, index);
  io.Out8(vga_port::kDacData, r);
  io.Out8(vga_port::kDacData, g);
  io.Out8(vga_port::kDacData, b);
}

void VideoBios::Palette(Registers& regs) {
  Memory& mem = machine_.Mem();
  Ports& io = machine_.Io();
  switch (regs.AL()) {
    case 0x00:
      // Indexes above colour select are ignored, which keeps the palette address source bit out of
      // the index.
      if (regs.BL() <= kLastAttributeRegister) WriteAttribute(regs.BL(), regs.BH());
      break;
    case 0x01:
      WriteAttribute(AttributeController::kOverscan, regs.BH());
      break;
    // The table at ES:DX has 17 bytes: 16 palette registers, then the border colour. AL=09h writes
    // the same layout, so a program can save with one call and restore with the other.
    case 0x02: {
      uint32_t a = machine_.DpmiHost().Linear(regs.es, regs.dx, 17);
      for (uint8_t i = 0; i < kPaletteRegisters; ++i) WriteAttribute(i, mem.Read8(a + i));
      WriteAttribute(AttributeController::kOverscan, mem.Read8(a + 16));
      break;
    }
    case 0x03: {
      uint8_t mode = ReadAttribute(AttributeController::kModeControl);
      mode = static_cast<uint8_t>(regs.BL() ? (mode | kBlinkBit) : (mode & ~kBlinkBit));
      WriteAttribute(AttributeController::kModeControl, mode);
      // The data area's copy of the CGA mode register has its own blink flag in bit 5, kept in
      // step with the attribute controller.
      uint8_t cga = Bda8(bda::kModeControl);
      SetBda8(bda::kModeControl, static_cast<uint8_t>(regs.BL() ? (cga | 0x20) : (cga & ~0x20)));
      break;
    }
    case 0x07:
      if (regs.BL() <= kLastAttributeRegister) regs.SetBH(ReadAttribute(regs.BL()));
      break;
    case 0x08:
      regs.SetBH(ReadAttribute(AttributeController::kOverscan));
      break;
    case 0x09: {
      uint32_t a = machine_.DpmiHost().Linear(regs.es, regs.dx, 17);
      for (uint8_t i = 0; i < kPaletteRegisters; ++i) mem.Write8(a + i, ReadAttribute(i));
      mem.Write8(a + 16, ReadAttribute(AttributeController::kOverscan));
      break;
    }
    case 0x10:
      // Red is in DH, green in CH and blue in CL.
      SetDac(regs.BL(), regs.DH(), regs.CH(), regs.CL());
      break;
    case 0x12: {
      uint32_t a = machine_.DpmiHost().Linear(regs.es, regs.dx, regs.cx * 3u);
      // The index is cut to 8 bits and wraps: BX = FEh with CX = 4 loads registers FEh, FFh, 00h
      // and 01h. A count of 0 loads nothing.
      for (uint32_t i = 0; i < regs.cx; ++i) {
        SetDac(static_cast<uint8_t>(regs.bx + i), mem.Read8(a + 3 * i), mem.Read8(a + 3 * i + 1),
               mem.Read8(a + 3 * i + 2));
      }
      break;
    }
    // BL=00h chooses how the 256 DAC registers are split, by mode control bit 7: set for 16 pages
    // of 16 colours, clear for 4 pages of 64. BL=01h then picks the page.
    case 0x13: {
      uint8_t mode = ReadAttribute(AttributeController::kModeControl);
      if (regs.BL() == 0x00) {
        mode = static_cast<uint8_t>(regs.BH() & 1 ? (mode | 0x80) : (mode & ~0x80));
        WriteAttribute(AttributeController::kModeControl, mode);
      } else if (regs.BL() == 0x01) {
        // The page's place depends on the split. Page 2 is stored as 02h with 16-colour pages, but
        // as 2 << 2 = 08h with 64-colour pages, where bits 3-2 choose the page.
        uint8_t page =
            (mode & 0x80) ? (regs.BH() & 0x0F) : static_cast<uint8_t>((regs.BH() & 3) << 2);
        WriteAttribute(AttributeController::kColourSelect, page);
      }
      break;
    }
    case 0x15: {
      // One index write is followed by three reads, which the DAC delivers as red, green, blue;
      // the order of the reads must not change.
      io.Out8(vga_port::kDacReadIndex, regs.BL());
      regs.SetDH(io.In8(vga_port::kDacData));
      regs.SetCH(io.In8(vga_port::kDacData));
      regs.SetCL(io.In8(vga_port::kDacData));
      break;
    }
    case 0x17: {
      uint32_t a = machine_.DpmiHost().Linear(regs.es, regs.dx, regs.cx * 3u);
      // The index is set once, as the DAC steps to the next register after every third read.
      io.Out8(vga_port::kDacReadIndex, regs.BL());
      for (uint32_t i = 0; i < regs.cx * 3u; ++i) mem.Write8(a + i, io.In8(vga_port::kDacData));
      break;
    }
    case 0x18:
      io.Out8(vga_port::kPixelMask, regs.BL());
      break;
    case 0x19:
      regs.SetBL(io.In8(vga_port::kPixelMask));
      break;
    case 0x1A: {
      uint8_t mode = ReadAttribute(AttributeController::kModeControl);
      uint8_t select = ReadAttribute(AttributeController::kColourSelect);
      regs.SetBL(mode >> 7);
      // Undoes the placing done by AL=13h, so the page number comes back as the program passed it.
      regs.SetBH((mode & 0x80) ? (select & 0x0F) : static_cast<uint8_t>((select >> 2) & 3));
      break;
    }
    // Converts registers already loaded, whether or not grey summing is enabled for new loads.
    case 0x1B:
      for (uint32_t i = 0; i < regs.cx; ++i) {
        auto index = static_cast<uint8_t>(regs.bx + i);
        io.Out8(vga_port::kDacReadIndex, index);
        // Declarators in one declaration are evaluated from left to right, so the reads arrive as
        // red, green, blue.
        uint8_t r = io.In8(vga_port::kDacData), g = io.In8(vga_port::kDacData),
                b = io.In8(vga_port::kDacData);
        uint8_t v = Grey(r, g, b);
        // The reads have moved the DAC on, so the index has to be set again before writing back.
        io.Out8(vga_port::kDacWriteIndex, index);
        io.Out8(vga_port::kDacData, v);
        io.Out8(vga_port::kDacData, v);
        io.Out8(vga_port::kDacData, v);
      }
      break;
    default:
      break;
  }
}

}  // namespace machine
