// The VGA: its register file (sequencer, graphics controller with latches,
// CRTC, attribute controller, DAC, misc output, input status), its planar
// video memory behind the A0000h-BFFFFh window, and the picture a monitor
// shows.
//
// Super-VGA chips derive from it. They pass their memory size to the
// constructor and override only what differs: their extended registers
// (the ReadX/WriteX hooks of each register group, or In/Out for ports of
// their own), their bank decoding (ReadBank/WriteBank, DecodeWindow,
// ChainFourLinear), their mode table and mode set (FindMode, SetMode) and
// the formats their modes display (CurrentScanout).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/frame.h"
#include "machine/memory.h"
#include "machine/ports.h"
#include "machine/vga_attribute.h"
#include "machine/vga_crtc.h"
#include "machine/vga_dac.h"
#include "machine/vga_graphics.h"
#include "machine/vga_memory.h"
#include "machine/vga_modes.h"
#include "machine/vga_scanout.h"
#include "machine/vga_sequencer.h"

namespace machine {

class Machine;

// The text screen as character cells, for a front end that shows characters
// rather than pixels (a terminal).
struct TextScreen {
  struct Cell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;
    bool operator==(const Cell&) const = default;
  };
  int columns = 0;
  int rows = 0;
  int cellHeight = 16;                 // raster lines per character row
  std::vector<Cell> cells;             // columns * rows, row by row
  std::array<uint32_t, 16> colours{};  // 0xRRGGBB of each attribute colour (palette and DAC)
  bool blink = true;         // attribute bit 7 blinks; otherwise it brightens the background
  bool monochrome = false;   // attribute 01h (and 09h) underlines
  bool cursorShown = false;  // on, and inside the screen
  int cursorColumn = 0, cursorRow = 0;
  int cursorFirstLine = 0, cursorLastLine = 0;  // raster lines of the cell it covers
  // The glyph rows (8 dots each, leftmost in bit 7) the cell's character
  // shows with its attribute: characters a program redefines in plane 2.
  std::array<uint8_t, 32> Glyph(const Cell& cell) const;
  // Font plane bytes of the two character sets attribute bit 3 selects.
  std::array<std::vector<uint8_t>, 2> fonts;
};

class Vga : public VideoWindow, public PortDevice {
 public:
  static constexpr uint32_t kVgaMemoryBytes = 0x40000;

  explicit Vga(Machine& machine, uint32_t videoMemoryBytes = kVgaMemoryBytes);
  ~Vga() override;
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  // CPU accesses to A0000h-BFFFFh.
  uint8_t ReadWindow(uint32_t address) override;
  void WriteWindow(uint32_t address, uint8_t value) override;
  // Spans: byte for byte what ReadWindow/WriteWindow would do, copied
  // straight between the CPU and video memory where the registers make a
  // CPU byte one byte of memory.
  void ReadWindowBlock(uint32_t address, uint8_t* out, size_t count) override;
  void WriteWindowBlock(uint32_t address, const uint8_t* in, size_t count) override;
  uint8_t* WindowWriteSpan(uint32_t address, size_t count) override;
  // Ports 3B0h-3DFh.
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  // The modes the adapter has (the BIOS's mode table), and the register
  // part of a mode set: programs every register for the mode. The BIOS
  // does the rest (clearing, font, DAC, data area). False: no such mode,
  // nothing changed.
  virtual const VideoModeInfo* FindMode(uint16_t number) const;
  virtual bool SetMode(uint16_t number);

  // The screen as the monitor shows it now.
  void RenderFrame(Frame& frame);
  // The text screen's characters, one UTF-8 string per row, trailing
  // blanks removed; empty in graphics modes.
  std::vector<std::string> TextLines();
  // The text screen's cells; false in graphics modes (or with registers no
  // monitor could show).
  bool ReadTextScreen(TextScreen& screen) const;
  // The window front end shows the text cursor; snapshots leave it out.
  void SetDrawCursor(bool on) { drawCursor_ = on; }

  // What the display fetches, from the registers.
  virtual Scanout CurrentScanout() const;

  uint32_t VideoMemoryBytes() const { return vram_.SizeBytes(); }
  const VideoMemory& Vram() const { return vram_; }
  // The BIOS clears graphics memory on a mode set (all of it, every bank).
  void ClearVideoMemory() { vram_.Clear(); }
  // The BIOS loads DAC tables and fonts through these as a BIOS's own
  // register writes would.
  Dac& Colours() { return dac_; }
  const AttributeController& Attributes() const { return attr_; }
  uint8_t MiscOutput() const { return misc_; }
  bool MonoPorts() const { return !(misc_ & 0x01); }

 protected:
  // Register groups' data ports; chips override them for their extended
  // indices and call these for the rest.
  virtual uint8_t ReadSequencer(uint8_t index);
  virtual void WriteSequencer(uint8_t index, uint8_t value);
  virtual uint8_t ReadGraphics(uint8_t index);
  virtual void WriteGraphics(uint8_t index, uint8_t value);
  virtual uint8_t ReadCrtc(uint8_t index);
  virtual void WriteCrtc(uint8_t index, uint8_t value);

  // The CPU address's offset inside the window the memory map selects, and
  // how many bytes from the address on map to consecutive offsets; 0 when
  // the map does not cover the address.
  virtual uint32_t DecodeWindow(uint32_t address, uint32_t& offset) const;
  // Bank offsets in CPU bytes, added to a window offset before the planes
  // are addressed (a chip's read and write bank registers).
  virtual uint32_t ReadBank() const { return 0; }
  virtual uint32_t WriteBank() const { return 0; }
  // Chain-4: the plane offset of a CPU offset (plane = bits 1-0). The VGA
  // clears bits 1-0; the packed Super-VGA modes divide by four, which makes
  // the CPU offset the byte's place in the linear memory.
  virtual bool ChainFourLinear() const { return false; }
  uint32_t ChainFourOffset(uint32_t offset) const {
    return ChainFourLinear() ? offset >> 2 : offset & ~3u;
  }

  // Loads a mode's standard registers (a chip adds its extended ones).
  void ProgramRegisters(const VgaRegisterSet& regs);

  uint8_t InputStatus1();

  Machine& machine_;
  VideoMemory vram_;
  Sequencer seq_;
  GraphicsController gc_;
  Crtc crtc_;
  AttributeController attr_;
  Dac dac_;
  uint8_t misc_ = 0x67;
  uint8_t featureControl_ = 0;
  uint8_t subsystemEnable_ = 1;

 private:
  uint8_t ReadVideo(uint32_t offset);
  void WriteVideo(uint32_t offset, uint8_t value);
  // Consecutive offsets from offset on, as ReadVideo/WriteVideo byte by byte.
  void ReadVideoSpan(uint32_t offset, uint8_t* out, size_t count);
  void WriteVideoSpan(uint32_t offset, const uint8_t* in, size_t count);
  void RenderText(const Scanout& s, Frame& frame) const;
  void RenderPlanar(const Scanout& s, Frame& frame) const;
  void RenderPacked(const Scanout& s, Frame& frame) const;
  void RenderLinear(const Scanout& s, Frame& frame) const;

  uint32_t statusReads_ = 0;
  uint64_t frameMicros_ = 0;
  // Status reads in a row with nothing done between, and the machine's
  // activity at the last one: a program still reading after three waits
  // for the vertical retrace (a wait on the blank bit, which changes with
  // every read, ends sooner).
  int quietStatusReads_ = 0;
  uint64_t statusActivity_ = ~uint64_t{0};
  bool drawCursor_ = false;
};

}  // namespace machine
