// The monitor's picture: the display pipeline of the VGA from video memory
// through the attribute controller and the DAC, for text, planar, chained
// 256-colour and (for the Super-VGA chips) linear formats.
#include <algorithm>
#include <array>

#include "machine/cp437.h"
#include "machine/svga_render.h"
#include "machine/vga.h"

namespace machine {

namespace {

constexpr int kFallbackWidth = 640;
constexpr int kFallbackHeight = 480;
// Limit for each side of the picture, in pixels; beyond it RenderFrame shows a dark screen and the
// text readers give nothing.
constexpr int kMaxPicture = 4096;

// Maps the display's address counter to a plane offset. Word mode doubles the counter and puts its
// bit 13 or 15 into the freed bit 0: 2001h becomes 4003h with bit 13, but 4002h with bit 15. The
// result may exceed the plane, as VideoMemory masks it.
uint32_t PlaneOffset(const Scanout& s, uint32_t counter) {
  switch (s.addressing) {
    case Crtc::AddressMode::kByte:
      return counter;
    case Crtc::AddressMode::kWord:
      return (counter << 1) | ((counter >> (s.wordWrapAt15 ? 15 : 13)) & 1);
    default:
      // Doubleword: consistent with the CPU's chain-4 offsets (address with
      // bits 1-0 cleared).
      return counter << 2;
  }
}

// Repeating the top bits at the bottom makes full scale reach 255: 31 gives 248 | 7, and 63 in
// Expand6 gives 252 | 3.
uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }

}  // namespace

// Derives the picture's geometry and format afresh from the registers on each call, so the
// renderers and text readers follow a mode change without being told.
Scanout Vga::CurrentScanout() const {
  Scanout s;
  const int characters = crtc_.DisplayedCharacters();
  const int lines = crtc_.DisplayedLines();
  s.start = crtc_.StartAddress();
  s.rowStride = crtc_.RowStride();
  s.addressing = crtc_.Addressing();
  s.wordWrapAt15 = crtc_.regs[Crtc::kModeControl] & 0x20;
  if (!attr_.Graphics()) {
    s.format = PixelFormat::kText;
    s.cellWidth = seq_.EightDotCharacters() ? 8 : 9;
    s.lineRepeat = crtc_.ScanLinesPerRow();
    s.width = characters * s.cellWidth;
    // Rounds down to whole character rows: 350 lines with 16-line cells give 336. A partial row
    // would make its cells run past the end of the picture.
    s.height = lines / s.lineRepeat * s.lineRepeat;
    return s;
  }
  // Graphics at the mode's own resolution: raster lines that repeat a
  // memory row (line doubling, 200-line modes) count once.
  s.cellWidth = 8;
  // Repeated raster lines are divided out of the height instead, so each picture line has its own
  // memory row. For example, 400 lines at two scan lines per row give a height of 200.
  s.lineRepeat = 1;
  s.height = lines / (crtc_.ScanLinesPerRow() * (crtc_.DoubleScan() ? 2 : 1));
  // Either bit selects 256 colours. A character clock then yields four pixels instead of eight, so
  // 80 characters make 320 pixels.
  if (gc_.ShiftRegister256() || (attr_.regs[AttributeController::kModeControl] & 0x40)) {
    s.format = PixelFormat::kPacked8;
    s.width = characters * 4;
  } else {
    s.format = PixelFormat::kPlanar4;
    s.width = characters * 8;
  }
  return s;
}

// Sizes the frame first, then picks a renderer by format. The renderers index frame.pixels without
// checks of their own, so they depend on the size test and the resize done here.
void Vga::RenderFrame(Frame& frame) {
  Scanout s = CurrentScanout();
  frame.displayAspect = 4.0 / 3.0;
  if (s.width <= 0 || s.height <= 0 || s.width > kMaxPicture || s.height > kMaxPicture ||
      s.lineRepeat <= 0) {
    // Registers no monitor could sync to: a dark screen.
    frame.width = kFallbackWidth;
    frame.height = kFallbackHeight;
    frame.pixels.assign(static_cast<size_t>(frame.width) * frame.height, 0);
    return;
  }
  frame.width = s.width;
  frame.height = s.height;
  // At an unchanged size this keeps the previous picture, so each path below has to overwrite it.
  frame.pixels.resize(static_cast<size_t>(s.width) * s.height);
  // Tested before the palette, so a switched-off screen is black even when the overscan colour is
  // not.
  if (seq_.ScreenOff()) {
    std::fill(frame.pixels.begin(), frame.pixels.end(), 0u);
    return;
  }
  // The overscan value goes straight to the DAC, without passing through the palette registers.
  if (!attr_.PaletteEnabled()) {
    std::fill(frame.pixels.begin(), frame.pixels.end(),
              dac_.Rgb(attr_.regs[AttributeController::kOverscan]));
    return;
  }
  switch (s.format) {
    case PixelFormat::kText:
      RenderText(s, frame);
      break;
    case PixelFormat::kPlanar4:
      RenderPlanar(s, frame);
      break;
    case PixelFormat::kPacked8:
      RenderPacked(s, frame);
      break;
    default:
      RenderLinear(s, frame);
      break;
  }
}

void Vga::RenderText(const Scanout& s, Frame& frame) const {
  std::array<uint32_t, 16> colour;
  // The colours are resolved once for the whole frame, which spares two lookups per dot.
  for (int i = 0; i < 16; ++i) colour[i] = dac_.Rgb(attr_.DacIndex(static_cast<uint8_t>(i)));
  const int rows = s.Rows();
  const int columns = s.Columns();
  const int cellHeight = s.lineRepeat;
  const int cellWidth = s.cellWidth;
  const bool ninthRepeats = attr_.LineGraphics();
  const bool blink = attr_.Blink();
  const bool mono = attr_.Monochrome();
  const int underline = crtc_.UnderlineLine();
  // A first line below the last one hides the cursor; it does not wrap round the cell.
  const bool cursorShown =
      drawCursor_ && !crtc_.CursorOff() && crtc_.CursorFirstLine() <= crtc_.CursorLastLine();
  const uint32_t cursorAt = crtc_.CursorLocation();
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < columns; ++col) {
      const uint32_t counter = s.start + static_cast<uint32_t>(row) * s.rowStride + col;
      const uint32_t planes = vram_.Planes(PlaneOffset(s, counter));
      const auto ch = static_cast<uint8_t>(planes);
      const auto at = static_cast<uint8_t>(planes >> 8);
      // Glyphs lie 32 bytes apart whatever the cell height. Attribute bit 3 chooses the font and
      // is also part of the foreground colour.
      const uint32_t glyph = seq_.FontOffset(at & 0x08) + ch * 32u;
      const uint32_t fg = colour[at & 0x0F];
      // With blink on, attribute bit 7 no longer counts towards the background: 9Fh has background
      // 1 then, and 9 otherwise.
      const uint32_t bg = colour[blink ? (at >> 4) & 0x07 : at >> 4];
      const bool lineChar = ninthRepeats && ch >= 0xC0 && ch <= 0xDF;
      // The mask leaves out bits 7 and 3, so 01h, 09h, 81h and 89h are all underlined.
      const bool underlined = mono && (at & 0x77) == 0x01;
      // Compares counters from before PlaneOffset, so the match does not depend on the addressing
      // mode.
      const bool cursorCell = cursorShown && counter == cursorAt;
      uint32_t* cell = &frame.pixels[static_cast<size_t>(row * cellHeight) * frame.width +
                                     static_cast<size_t>(col) * cellWidth];
      for (int line = 0; line < cellHeight; ++line) {
        unsigned bits = vram_.Plane(2, glyph + static_cast<uint32_t>(line));
        bits <<= 1;  // bit 0 is the ninth dot
        // After the shift, bit 1 is the glyph's last dot. Copying it to bit 0 lets horizontal box
        // lines meet across nine-dot cells.
        if (lineChar) bits |= (bits >> 1) & 1;
        if ((underlined && line == underline) ||
            (cursorCell && line >= crtc_.CursorFirstLine() && line <= crtc_.CursorLastLine())) {
          // Sets all nine dots; an eight-dot cell draws only bits 8 to 1.
          bits = 0x1FF;
        }
        uint32_t* out = cell + static_cast<size_t>(line) * frame.width;
        for (int dot = 0; dot < cellWidth; ++dot) out[dot] = (bits >> (8 - dot)) & 1 ? fg : bg;
      }
    }
  }
}

void Vga::RenderPlanar(const Scanout& s, Frame& frame) const {
  std::array<uint32_t, 16> colour;
  // Masking before the palette lookup makes a disabled plane read as 0: with 07h enabled, colour 9
  // is shown as colour 1.
  const uint8_t enable = attr_.PlaneEnable();
  for (int i = 0; i < 16; ++i)
    colour[i] = dac_.Rgb(attr_.DacIndex(static_cast<uint8_t>(i & enable)));
  const int fetches = s.width / 8;
  const PlanarColours fast(colour);
  for (int y = 0; y < s.height; ++y) {
    uint32_t* out = &frame.pixels[static_cast<size_t>(y) * frame.width];
    if (y % s.lineRepeat != 0) {
      std::copy_n(out - frame.width, frame.width, out);
      continue;
    }
    const uint32_t counter = s.start + static_cast<uint32_t>(y / s.lineRepeat) * s.rowStride;
    // Byte addressing of a row that does not wrap: the planes of its
    // offsets lie together in memory.
    if (s.addressing == Crtc::AddressMode::kByte &&
        static_cast<uint64_t>(counter) + static_cast<uint64_t>(fetches) <= vram_.PlaneBytes()) {
      // The factor 4 turns a plane offset into a byte position in the interleaved memory. The
      // range test above adds in 64 bits, so a high counter cannot wrap and pass it.
      ConvertPlanarRow(vram_.Data() + static_cast<size_t>(counter) * 4, fetches * 8, fast, out);
      continue;
    }
    // The general path maps each fetch separately, which handles word and doubleword addressing
    // and rows that wrap at the end of the planes.
    for (int f = 0; f < fetches; ++f) {
      const uint32_t p = vram_.Planes(PlaneOffset(s, counter + f));
      for (int bit = 7; bit >= 0; --bit) {
        // Collects one bit from each plane byte into a colour number, leftmost pixel first. For
        // bit 7, plane 1 holds it in bit 15, and the shift by 14 brings it to bit 1.
        unsigned v = ((p >> bit) & 1) | ((p >> (bit + 7)) & 2) | ((p >> (bit + 14)) & 4) |
                     ((p >> (bit + 21)) & 8);
        *out++ = colour[v];
      }
    }
  }
}

// Each counter step supplies four pixels, one from each plane in order. The bytes go to the DAC
// directly, bypassing the attribute palette.
void Vga::RenderPacked(const Scanout& s, Frame& frame) const {
  for (int y = 0; y < s.height; ++y) {
    uint32_t* out = &frame.pixels[static_cast<size_t>(y) * frame.width];
    if (y % s.lineRepeat != 0) {
      std::copy_n(out - frame.width, frame.width, out);
      continue;
    }
    const uint32_t counter = s.start + static_cast<uint32_t>(y / s.lineRepeat) * s.rowStride;
    for (int x = 0; x < s.width; x += 4) {
      const uint32_t p = vram_.Planes(PlaneOffset(s, counter + static_cast<uint32_t>(x / 4)));
      for (int k = 0; k < 4 && x + k < s.width; ++k)
        *out++ = dac_.Rgb(static_cast<uint8_t>(p >> (8 * k)));
    }
  }
}

// Here start and rowStride count bytes of the linear array, not plane offsets, so PlaneOffset
// plays no part. Rows that fit in memory use the row converters; the others are read byte by byte.
void Vga::RenderLinear(const Scanout& s, Frame& frame) const {
  std::array<uint32_t, 256> palette;
  for (int i = 0; i < 256; ++i) palette[static_cast<size_t>(i)] = dac_.Rgb(static_cast<uint8_t>(i));
  const uint32_t bytesPerPixel =
      s.format == PixelFormat::kLinear8                                      ? 1
      : s.format == PixelFormat::kRgb555 || s.format == PixelFormat::kRgb565 ? 2
                                                                             : 3;
  // Kept in 64 bits so that adding the row's address cannot overflow in the range test below.
  const uint64_t rowBytes = static_cast<uint64_t>(s.width) * bytesPerPixel;
  for (int y = 0; y < s.height; ++y) {
    uint32_t* out = &frame.pixels[static_cast<size_t>(y) * frame.width];
    if (y % s.lineRepeat != 0) {
      std::copy_n(out - frame.width, frame.width, out);
      continue;
    }
    uint32_t a = s.start + static_cast<uint32_t>(y / s.lineRepeat) * s.rowStride;
    // A row that lies inside memory without wrapping: converted in one go.
    if (a + rowBytes <= vram_.SizeBytes()) {
      const uint8_t* src = vram_.Data() + a;
      switch (s.format) {
        case PixelFormat::kLinear8:
          ConvertRow8(src, s.width, palette, out);
          break;
        case PixelFormat::kRgb555:
          ConvertRow555(src, s.width, out);
          break;
        case PixelFormat::kRgb565:
          ConvertRow565(src, s.width, out);
          break;
        case PixelFormat::kBgr24:
          ConvertRowBgr24(src, s.width, out);
          break;
        default:
          ConvertRowRgb24(src, s.width, out);
          break;
      }
      continue;
    }
    // Linear masks every address, so even a single pixel may straddle the end of memory: its first
    // byte can be the last one and its next byte the first.
    for (int x = 0; x < s.width; ++x) {
      switch (s.format) {
        case PixelFormat::kLinear8:
          out[x] = dac_.Rgb(vram_.Linear(a));
          a += 1;
          break;
        case PixelFormat::kRgb555:
        case PixelFormat::kRgb565: {
          // The low byte comes first in memory, whatever the host's byte order.
          uint32_t w = vram_.Linear(a) | (vram_.Linear(a + 1) << 8);
          a += 2;
          // In 5-5-5 the top bit is masked away. In 5-6-5 the shift by 11 leaves just five bits,
          // so red needs no mask.
          out[x] = s.format == PixelFormat::kRgb555
                       ? (Expand5((w >> 10) & 31) << 16) | (Expand5((w >> 5) & 31) << 8) |
                             Expand5(w & 31)
                       : (Expand5(w >> 11) << 16) | (Expand6((w >> 5) & 63) << 8) | Expand5(w & 31);
          break;
        }
        case PixelFormat::kBgr24:
          out[x] = (static_cast<uint32_t>(vram_.Linear(a + 2)) << 16) | (vram_.Linear(a + 1) << 8) |
                   vram_.Linear(a);
          a += 3;
          break;
        default:  // kRgb24
          out[x] = (static_cast<uint32_t>(vram_.Linear(a)) << 16) | (vram_.Linear(a + 1) << 8) |
                   vram_.Linear(a + 2);
          a += 3;
          break;
      }
    }
  }
}

// Returns the characters as UTF-8 lines, read from plane 0 alone. Unlike ReadTextScreen it ignores
// blanking, so text in memory is returned even while the screen is off. Graphics modes give an
// empty list.
std::vector<std::string> Vga::TextLines() {
  Scanout s = CurrentScanout();
  std::vector<std::string> lines;
  if (!s.Text() || s.width <= 0 || s.lineRepeat <= 0 || s.width > kMaxPicture ||
      s.height > kMaxPicture) {
    return lines;
  }
  const int columns = s.Columns();
  std::string row(static_cast<size_t>(columns), ' ');
  for (int r = 0; r < s.Rows(); ++r) {
    for (int c = 0; c < columns; ++c) {
      uint32_t counter = s.start + static_cast<uint32_t>(r) * s.rowStride + c;
      row[c] = static_cast<char>(vram_.Plane(0, PlaneOffset(s, counter)));
    }
    // Trailing spaces and zero bytes are cut. The explicit length 2 keeps the zero byte in the
    // search set, where a plain C string would end before it.
    size_t end = row.find_last_not_of(std::string_view(" \0", 2));
    // A blank row still adds an empty string, so a line's position in the list remains its screen
    // row.
    lines.push_back(cp437::ToUtf8(
        end == std::string::npos ? std::string_view() : std::string_view(row).substr(0, end + 1)));
  }
  return lines;
}

// Fills t with a snapshot from which the text screen can be drawn without the adapter. On false t
// has not been touched.
bool Vga::ReadTextScreen(TextScreen& t) const {
  const Scanout s = CurrentScanout();
  if (!s.Text() || s.width <= 0 || s.lineRepeat <= 0 || s.width > kMaxPicture ||
      s.height > kMaxPicture) {
    return false;
  }
  t.columns = s.Columns();
  t.rows = s.Rows();
  t.cellHeight = s.lineRepeat;
  t.cells.resize(static_cast<size_t>(t.columns) * t.rows);
  for (int i = 0; i < 16; ++i) t.colours[i] = dac_.Rgb(attr_.DacIndex(static_cast<uint8_t>(i)));
  t.blink = attr_.Blink();
  t.monochrome = attr_.Monochrome();
  // Blanking empties the cells and hides the cursor, but colours and fonts are still filled in.
  const bool blanked = seq_.ScreenOff() || !attr_.PaletteEnabled();
  for (int row = 0; row < t.rows; ++row) {
    for (int col = 0; col < t.columns; ++col) {
      const uint32_t counter = s.start + static_cast<uint32_t>(row) * s.rowStride + col;
      const uint32_t planes = vram_.Planes(PlaneOffset(s, counter));
      TextScreen::Cell& cell = t.cells[static_cast<size_t>(row) * t.columns + col];
      cell.character = blanked ? ' ' : static_cast<uint8_t>(planes);
      cell.attribute = blanked ? 0 : static_cast<uint8_t>(planes >> 8);
    }
  }
  // Set 1 is the font for attribute bit 3, matching the choice in Glyph. The full 32 bytes per
  // character are copied even when cells are lower.
  for (int set = 0; set < 2; ++set) {
    const uint32_t base = seq_.FontOffset(set == 1);
    std::vector<uint8_t>& font = t.fonts[set];
    font.resize(256 * 32);
    for (uint32_t i = 0; i < font.size(); ++i) font[i] = vram_.Plane(2, base + i);
  }
  // The cursor: on, with a visible shape, and on a cell of the screen.
  t.cursorShown = false;
  const uint32_t at = crtc_.CursorLocation();
  // The start test keeps the unsigned subtraction below from wrapping, and the stride test
  // prevents a division by zero.
  if (!blanked && !crtc_.CursorOff() && crtc_.CursorFirstLine() <= crtc_.CursorLastLine() &&
      crtc_.CursorFirstLine() < t.cellHeight && at >= s.start && s.rowStride > 0) {
    const uint32_t offset = at - s.start;
    const int row = static_cast<int>(offset / s.rowStride);
    const int col = static_cast<int>(offset % s.rowStride);
    // A stride wider than the screen leaves hidden columns: with stride 100 and 80 columns, offset
    // 190 falls on row 1, column 90, and no cursor is reported.
    if (row < t.rows && col < t.columns) {
      t.cursorShown = true;
      t.cursorRow = row;
      t.cursorColumn = col;
      t.cursorFirstLine = crtc_.CursorFirstLine();
      // The first line is already known to be inside the cell, so clamping the last one cannot
      // turn the shape upside down.
      t.cursorLastLine = std::min(crtc_.CursorLastLine(), t.cellHeight - 1);
    }
  }
  return true;
}

std::array<uint8_t, 32> TextScreen::Glyph(const Cell& cell) const {
  std::array<uint8_t, 32> rows{};
  const std::vector<uint8_t>& font = fonts[(cell.attribute & 0x08) ? 1 : 0];
  // A font that has not been filled leaves the glyph blank instead of reading past its end.
  if (font.size() >= 256 * 32) std::copy_n(font.begin() + cell.character * 32, 32, rows.begin());
  return rows;
}

}  // namespace machine
