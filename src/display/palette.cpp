/*
 * Colours are kept as 8 bits per component in two tables in Screen and cut to 6 bits on their way
 * to the adapter. The shadow palette records what was sent to the DAC, while the conversion
 * palette takes colours that image rows are converted through and that never reach the hardware
 * directly. The image depth, the screen depth and the reduced-display flag decide which table a
 * change goes to. Hardware access goes partly through ports, timed by polling the status register,
 * and partly through BIOS calls.
 */
#include "display/palette.h"

#include <algorithm>
#include <optional>

#include "display/vga_registers.h"
#include "machine/dpmi.h"
#include "machine/machine.h"

namespace display {
namespace {

constexpr uint8_t kDisplayInactive = 0x01;
constexpr uint8_t kVerticalRetrace = 0x08;
// A status bit that never changes means a broken port; give up waiting
// rather than hang.
constexpr int kMaxStatusPolls = 1 << 20;

using machine::Pc;

// Returns the same way on a match and on a timeout, so callers carry on after a timeout as if the
// state had been reached.
void WaitStatus(uint8_t bit, bool set) {
  for (int i = 0; i < kMaxStatusPolls; ++i) {
    if (((Pc().In(vga::kInputStatusColour) & bit) != 0) == set) return;
  }
}

// A block of conventional memory for the BIOS calls that pass a table.
class BiosBuffer {
 public:
  // DPMI function 0100h allocates DOS memory in 16-byte paragraphs, hence the rounding up: 17
  // bytes take 2 paragraphs and 768 take 48. Carry means failure and leaves the selector empty.
  explicit BiosBuffer(uint16_t bytes) {
    machine::Registers r;
    r.ax = 0x0100;
    r.bx = static_cast<uint16_t>((bytes + 15) / 16);
    Pc().Intr(0x31, r);
    if (!r.Carry()) selector_ = r.dx;
  }
  ~BiosBuffer() {
    if (!selector_) return;
    machine::Registers r;
    r.ax = 0x0101;
    r.dx = *selector_;
    Pc().Intr(0x31, r);
  }
  // A copy would free the same selector a second time.
  BiosBuffer(const BiosBuffer&) = delete;
  BiosBuffer& operator=(const BiosBuffer&) = delete;

  bool Ok() const { return selector_.has_value(); }
  // Selector and Data need Ok() to be true first, since they read the optional unchecked.
  uint16_t Selector() const { return *selector_; }
  machine::Segment Data() const { return Pc().Selector(*selector_); }

 private:
  std::optional<uint16_t> selector_;
};

bool ImageUsesConversion() { return Screen.reducedDisplay || Screen.imageBits > 8; }

Palette256 MakeCube() {
  Palette256 p{};
  for (int r = 0; r < 8; ++r) {
    for (int g = 0; g < 8; ++g) {
      for (int b = 0; b < 4; ++b) {
        // Integer steps reach full brightness at the top level: r = 3 gives 109, r = 7 gives 255,
        // and b = 3 gives 255.
        p[static_cast<size_t>(r * 32 + g * 4 + b)] = {static_cast<uint8_t>(r * 255 / 7),
                                                      static_cast<uint8_t>(g * 255 / 7),
                                                      static_cast<uint8_t>(b * 85)};
      }
    }
  }
  return p;
}

constexpr std::array<RgbColour, 16> kBaseColours{{
    {0, 0, 0},
    {0, 128, 255},
    {128, 255, 0},
    {0, 255, 128},
    {255, 0, 128},
    {128, 0, 255},
    {255, 128, 0},
    {171, 171, 171},
    {85, 85, 85},
    {0, 0, 255},
    {0, 255, 0},
    {0, 255, 255},
    {255, 0, 0},
    {255, 0, 255},
    {255, 255, 0},
    {255, 255, 255},
}};

Palette256 MakeInterface() {
  Palette256 p{};
  for (int i = 0; i < 256; ++i) {
    const RgbColour& base = kBaseColours[static_cast<size_t>(i % 16)];
    // Entry 17 is base colour 1 at 15/16, so (0, 128, 255) becomes (0, 120, 239); the last row is
    // at 1/16.
    int scale = i < 16 ? 16 : 16 - i / 16;
    p[static_cast<size_t>(i)] = {static_cast<uint8_t>(base.r * scale / 16),
                                 static_cast<uint8_t>(base.g * scale / 16),
                                 static_cast<uint8_t>(base.b * scale / 16)};
  }
  return p;
}

}  // namespace

void SetDacRange(const RgbColour* colours, uint16_t first, uint16_t count) {
  auto& pc = Pc();
  // The sum is computed as int, so it can't wrap; entries past 255 are dropped.
  for (uint16_t i = 0; i < count && first + i < 256; ++i) {
    RgbColour c = colours[i];
    Screen.shadowPalette[static_cast<size_t>(first + i)] = c;
    // Write during the blank so that the DAC access makes no snow.
    pc.DisableInterrupts();
    WaitStatus(kDisplayInactive, true);
    WaitStatus(kDisplayInactive, false);
    // The DAC takes the index, then red, green and blue through one data port, so these four
    // writes must stay together and in order.
    pc.Out(vga::kDacWriteIndex, static_cast<uint8_t>(first + i));
    pc.Out(vga::kDacData, static_cast<uint8_t>(c.r / 4));
    pc.Out(vga::kDacData, static_cast<uint8_t>(c.g / 4));
    pc.Out(vga::kDacData, static_cast<uint8_t>(c.b / 4));
    pc.EnableInterrupts();
  }
}

void SetPaletteEntry(uint16_t index, uint8_t r, uint8_t g, uint8_t b) {
  if (index > 255) return;
  if (ImageUsesConversion()) {
    Screen.conversionPalette[index] = {r, g, b};
    return;
  }
  Screen.shadowPalette[index] = {r, g, b};
  machine::Registers regs;
  regs.ax = 0x1010;
  regs.bx = index;
  // Red goes in DH, green in CH and blue in CL: (255, 128, 0) gives DX = 3F00h and CX = 2000h.
  regs.dx = static_cast<uint16_t>((r / 4) << 8);
  regs.cx = static_cast<uint16_t>(((g / 4) << 8) | (b / 4));
  Pc().Intr(0x10, regs);
}

void SetAllPalette(const RgbColour* colours) {
  // Compares addresses, not contents: passing the shadow palette itself reloads the DAC even while
  // the image uses conversion, which a copy of it would not do.
  bool isShadow = colours == Screen.shadowPalette.data();
  if ((!Screen.reducedDisplay && Screen.imageBits <= 8) || isShadow) {
    if (Screen.screenBits <= 8) {
      SetDacRange(colours, 0, static_cast<uint16_t>(1u << Screen.screenBits));
    } else if (Screen.imageBits == 1 || Screen.imageBits == 4 || Screen.imageBits == 8) {
      // Reads all 256 entries, even for a 1-bit image, whereas the DAC path reads only as many as
      // the screen depth has.
      std::copy(colours, colours + 256, Screen.conversionPalette.begin());
    }
    return;
  }
  std::copy(colours, colours + 256, Screen.conversionPalette.begin());
}

void GetActivePalette(RgbColour* colours) {
  const Palette256& source =
      ImageUsesConversion() ? Screen.conversionPalette : Screen.shadowPalette;
  std::copy(source.begin(), source.end(), colours);
}

void ReadDacPalette(RgbColour* colours) {
  BiosBuffer buffer(768);
  // On failure the caller's colours stay as they were.
  if (!buffer.Ok()) return;
  machine::Registers r;
  r.ax = 0x1017;
  r.bx = 0;
  r.cx = 256;
  r.es = buffer.Selector();
  r.dx = 0;
  Pc().Intr(0x10, r);
  uint8_t raw[768];
  buffer.Data().ReadBlock(0, raw, sizeof raw);
  for (size_t i = 0; i < 256; ++i) {
    // The two lost bits come back as zero, so 255 written reads back as 252.
    colours[i] = {static_cast<uint8_t>(raw[i * 3] * 4), static_cast<uint8_t>(raw[i * 3 + 1] * 4),
                  static_cast<uint8_t>(raw[i * 3 + 2] * 4)};
  }
}

void SetBorderColour(uint8_t index) {
  machine::Registers r;
  r.ax = 0x1001;
  // The BIOS expects the border colour in BH.
  r.bx = static_cast<uint16_t>(index << 8);
  Pc().Intr(0x10, r);
}

void SetEgaIdentity() {
  BiosBuffer buffer(17);
  if (!buffer.Ok()) return;
  uint8_t table[17];
  for (uint8_t i = 0; i < 16; ++i) table[i] = i;
  // The 17th byte is the border, so this call also resets a colour set by SetBorderColour.
  table[16] = 0;
  buffer.Data().WriteBlock(0, table, sizeof table);
  machine::Registers r;
  r.ax = 0x1002;
  r.bx = 0;
  r.es = buffer.Selector();
  r.dx = 0;
  Pc().Intr(0x10, r);
}

void FadeOutPalette(const RgbColour* colours, uint16_t count) {
  count = std::min<uint16_t>(count, 256);
  Palette256 work{};
  std::copy(colours, colours + count, work.begin());
  unsigned divisor = 260;
  unsigned brightness = 255;
  // Scales the already dimmed values again, with a growing divisor, so the fade speeds up: 255
  // goes to 251, 243, then 232.
  auto scale = [&](uint8_t& v) { v = static_cast<uint8_t>(v * 256u / divisor); };
  while (brightness > 0) {
    for (uint16_t i = 0; i < count; ++i) {
      scale(work[i].r);
      scale(work[i].g);
      scale(work[i].b);
    }
    // Follows a component that started at 255 through the same rounding; once it is zero, so is
    // every entry faded, and the shadow palette holds black for them too.
    brightness = brightness * 256u / divisor;
    WaitRetrace();
    SetDacRange(work.data(), 0, count);
    divisor += 4;
  }
}

void WaitRetrace() {
  // Waiting for the bit to set and then clear returns at the end of a retrace, even when called in
  // the middle of one.
  WaitStatus(kVerticalRetrace, true);
  WaitStatus(kVerticalRetrace, false);
}

const Palette256& ColourCube332() {
  static const Palette256 cube = MakeCube();
  return cube;
}

const std::array<RgbColour, 16>& DitherColours16() {
  static const std::array<RgbColour, 16> colours = [] {
    std::array<RgbColour, 16> c{};
    for (int i = 0; i < 8; ++i) {
      // Bit 2 is red, bit 1 green and bit 0 blue, so entry 6 is yellow.
      c[static_cast<size_t>(i)] = {static_cast<uint8_t>((i & 4) ? 255 : 0),
                                   static_cast<uint8_t>((i & 2) ? 255 : 0),
                                   static_cast<uint8_t>((i & 1) ? 255 : 0)};
    }
    const RgbColour ui[8] = {{0, 0, 0},       {96, 128, 192},  {176, 198, 255}, {64, 85, 144},
                             {176, 176, 176}, {216, 216, 216}, {88, 88, 88},    {255, 255, 255}};
    std::copy(std::begin(ui), std::end(ui), c.begin() + 8);
    return c;
  }();
  return colours;
}

const Palette256& InterfacePalette() {
  static const Palette256 p = MakeInterface();
  return p;
}

}  // namespace display
