// Character output of the video BIOS in graphics modes: glyphs drawn into
// the planes (write mode 2 through the bit mask) or into the bytes of mode
// 13h, and scrolling by moving pixel rows (write mode 1 through the
// latches). The glyphs come from the 16-line text font, its rows sampled
// for the 8- and 14-line cells of the lower-resolution modes.
#include <algorithm>

#include "machine/machine.h"
#include "machine/text_font.h"
#include "machine/vga.h"
#include "machine/vga_ports.h"
#include "machine/video_bios.h"
#include "machine/video_bios_data.h"

namespace machine {

namespace {

constexpr uint32_t kWindowBytes = 0x10000;
// Colour bit that asks for XOR drawing instead of replacing the cell; drawing the same glyph twice
// that way restores the picture.
constexpr uint8_t kXorColour = 0x80;
constexpr int kFontHeight = 16;

// Spreads the cell's lines over the 16 font rows by integer division. An 8-line cell takes rows 0,
// 2, 4 up to 14; a 14-line cell skips rows 7 and 15; a 16-line cell takes them one to one.
// charHeight must be above zero, which GraphicsTextLayout ensures.
uint8_t GlyphRow(uint8_t ch, int line, int charHeight) {
  return kTextFont8x16[ch * kFontHeight + line * kFontHeight / charHeight];
}

// The graphics controller and map mask as the BIOS finds them; it puts them
// back after drawing.
class SavedPlaneRegisters {
 public:
  // Reads the values through the ports before any drawing code changes them, so an instance has to
  // be created ahead of the first Put.
  explicit SavedPlaneRegisters(Ports& io) : io_(io) {
    mapMask_ = Get(vga_port::kSequencerIndex, Sequencer::kMapMask);
    for (size_t i = 0; i < kSaved.size(); ++i) gc_[i] = Get(vga_port::kGraphicsIndex, kSaved[i]);
  }
  // Runs on leaving the drawing method's scope, so the program finds its own write mode, bit mask,
  // logic function and map mask again.
  ~SavedPlaneRegisters() {
    Put(vga_port::kSequencerIndex, Sequencer::kMapMask, mapMask_);
    for (size_t i = 0; i < kSaved.size(); ++i) Put(vga_port::kGraphicsIndex, kSaved[i], gc_[i]);
  }
  // A copy would write the saved values back a second time, possibly over newer ones, so copying
  // is disabled.
  SavedPlaneRegisters(const SavedPlaneRegisters&) = delete;
  SavedPlaneRegisters& operator=(const SavedPlaneRegisters&) = delete;

  void Put(uint16_t port, uint8_t index, uint8_t value) {
    io_.Out8(port, index);
    io_.Out8(static_cast<uint16_t>(port + 1), value);
  }

 private:
  // The position in this list is also the position in gc_, so constructor and destructor must walk
  // it the same way.
  static constexpr std::array<uint8_t, 4> kSaved = {
      GraphicsController::kEnableSetReset, GraphicsController::kDataRotate,
      GraphicsController::kGraphicsMode, GraphicsController::kBitMask};
  uint8_t Get(uint16_t port, uint8_t index) {
    io_.Out8(port, index);
    return io_.In8(static_cast<uint16_t>(port + 1));
  }
  Ports& io_;
  uint8_t mapMask_;
  std::array<uint8_t, 4> gc_{};
};

}  // namespace

// Decides whether the current mode can show BIOS characters and fills in the geometry from the
// mode table. On false the layout may be partly filled and must not be used. Modes outside segment
// A000h and those with more than 8 bits per pixel are refused.
bool VideoBios::GraphicsTextLayout(uint8_t page, GraphicsText& layout) const {
  const VideoModeInfo* mode = machine_.Adapter().FindMode(Bda8(bda::kVideoMode));
  if (!mode || mode->text || mode->segment != 0xA000 || mode->charHeight <= 0) return false;
  layout.charHeight = mode->charHeight;
  if (mode->bitsPerPixel <= 4) {
    layout.packed = false;
    layout.bytesPerLine = mode->width / 8;
  } else if (mode->bitsPerPixel == 8) {
    layout.packed = true;
    layout.bytesPerLine = mode->width;
  } else {
    return false;
  }
  // The whole page has to fit the 64 KB window, since drawing does no bank switching. Mode 13h
  // needs 320 * 200 = 64000 bytes and fits; a 640x480 planar screen needs 80 * 480 = 38400 bytes
  // per plane, so a second one would not.
  uint32_t screenBytes = static_cast<uint32_t>(layout.bytesPerLine) * mode->height;
  uint32_t pageStart = static_cast<uint32_t>(page) * Bda16(bda::kPageSize);
  if (page >= mode->pages || pageStart + screenBytes > kWindowBytes) return false;
  layout.base = 0xA0000 + pageStart;
  layout.columns = mode->width / 8;
  layout.rows = mode->height / mode->charHeight;
  return true;
}

void VideoBios::DrawGlyph(const GraphicsText& layout, int row, int col, uint8_t ch,
                          uint8_t colour) {
  // Cells outside the screen are dropped, as a cursor position from the data area may lie beyond
  // it.
  if (row < 0 || row >= layout.rows || col < 0 || col >= layout.columns) return;
  Memory& mem = machine_.Mem();
  const bool exclusive = colour & kXorColour;
  if (layout.packed) {
    for (int line = 0; line < layout.charHeight; ++line) {
      uint8_t bits = GlyphRow(ch, line, layout.charHeight);
      // In mode 13h, row 2, column 5 with 8-line cells starts at (2 * 8) * 320 + 5 * 8 = 5160
      // bytes into the page.
      uint32_t a =
          layout.base +
          static_cast<uint32_t>((row * layout.charHeight + line) * layout.bytesPerLine + col * 8);
      for (int dot = 0; dot < 8; ++dot) {
        bool on = (bits >> (7 - dot)) & 1;
        uint8_t old = mem.Read8(a + dot);
        // XOR changes just the glyph's set dots and leaves the background alone; replacing writes
        // 0 to the clear dots. Bit 7 is the XOR flag, so it is masked off before the XOR.
        uint8_t value = exclusive ? static_cast<uint8_t>(on ? old ^ (colour & 0x7F) : old)
                                  : static_cast<uint8_t>(on ? colour : 0);
        mem.Write8(a + dot, value);
      }
    }
    return;
  }
  SavedPlaneRegisters saved(machine_.Io());
  saved.Put(vga_port::kSequencerIndex, Sequencer::kMapMask, 0x0F);
  // In write mode 2 the low four bits of the CPU byte are a colour, spread over the planes, and
  // the bit mask chooses which of the eight pixels take it. Data rotate 18h selects XOR with the
  // latches, 00h a plain replace.
  saved.Put(vga_port::kGraphicsIndex, GraphicsController::kGraphicsMode, 0x02);
  saved.Put(vga_port::kGraphicsIndex, GraphicsController::kDataRotate, exclusive ? 0x18 : 0x00);
  for (int line = 0; line < layout.charHeight; ++line) {
    uint8_t bits = GlyphRow(ch, line, layout.charHeight);
    uint32_t a = layout.base + static_cast<uint32_t>(
                                   (row * layout.charHeight + line) * layout.bytesPerLine + col);
    saved.Put(vga_port::kGraphicsIndex, GraphicsController::kBitMask, bits);
    (void)mem.Read8(a);  // the latches keep the other pixels
    mem.Write8(a, colour & 0x0F);
    // The second pass paints the background in colour 0 through the inverted mask. It needs its
    // own read first: the old latches predate the foreground write and would undo it. XOR drawing
    // leaves the background as it is and skips this.
    if (!exclusive) {
      saved.Put(vga_port::kGraphicsIndex, GraphicsController::kBitMask,
                static_cast<uint8_t>(~bits));
      (void)mem.Read8(a);
      mem.Write8(a, 0);
    }
  }
}

void VideoBios::GraphicsScroll(const GraphicsText& layout, int lines, bool up, uint8_t colour,
                               int top, int left, int bottom, int right) {
  right = std::min(right, layout.columns - 1);
  bottom = std::min(bottom, layout.rows - 1);
  if (top > bottom || left > right) return;
  // Scroll has already turned a count of 0 into the full height, so here the count is just capped
  // at the window.
  lines = std::min(lines, bottom - top + 1);
  Memory& mem = machine_.Mem();
  // A character column is eight bytes wide with one byte per pixel, but a single byte per plane in
  // planar modes.
  const int cellBytes = layout.packed ? 8 : 1;
  const int width = (right - left + 1) * cellBytes;
  const int height = bottom - top + 1;
  auto lineAddress = [&](int cellRow, int line) {
    return layout.base +
           static_cast<uint32_t>((cellRow * layout.charHeight + line) * layout.bytesPerLine +
                                 left * cellBytes);
  };
  SavedPlaneRegisters saved(machine_.Io());
  if (!layout.packed) {
    saved.Put(vga_port::kSequencerIndex, Sequencer::kMapMask, 0x0F);
    // Write mode 1 stores the latches and ignores the CPU byte, so one read and write moves eight
    // pixels in all four planes. The latches hold one address at a time, which is why the copy
    // goes byte by byte.
    saved.Put(vga_port::kGraphicsIndex, GraphicsController::kGraphicsMode, 0x01);
  }
  // Rows are moved starting from the edge they scroll towards, so a source row is read before it
  // is overwritten. Scrolling rows 0-24 up by one copies 1 to 0, then 2 to 1, up to 24 to 23, and
  // leaves row 24 to be filled.
  for (int i = 0; i < height - lines; ++i) {
    int to = up ? top + i : bottom - i;
    int from = up ? to + lines : to - lines;
    for (int line = 0; line < layout.charHeight; ++line) {
      uint32_t src = lineAddress(from, line), dst = lineAddress(to, line);
      // Packed: a byte copy; planar: the read loads the latches, write
      // mode 1 stores them.
      for (int k = 0; k < width; ++k) mem.Write8(dst + k, mem.Read8(src + k));
    }
  }
  // The fill needs colour writes again; rotate and bit mask are set explicitly because the
  // program's own values are still in them.
  if (!layout.packed) {
    saved.Put(vga_port::kGraphicsIndex, GraphicsController::kGraphicsMode, 0x02);
    saved.Put(vga_port::kGraphicsIndex, GraphicsController::kDataRotate, 0x00);
    saved.Put(vga_port::kGraphicsIndex, GraphicsController::kBitMask, 0xFF);
  }
  for (int i = 0; i < lines; ++i) {
    int cellRow = up ? bottom - i : top + i;
    for (int line = 0; line < layout.charHeight; ++line) {
      uint32_t a = lineAddress(cellRow, line);
      for (int k = 0; k < width; ++k) mem.Write8(a + k, layout.packed ? colour : (colour & 0x0F));
    }
  }
}

}  // namespace machine
