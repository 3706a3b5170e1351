// Every mode of every adapter: entered as the viewer enters it, a known
// pattern written through the bank switch and the A000h window across every
// bank, and the picture the machine shows compared with the pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/bank_switch.h"
#include "display/detect.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "display_fixture.h"
#include "machine/frame.h"

namespace display {
namespace {

// Takes each adapter through its whole mode table and compares the rendered frame with colours
// computed pixel by pixel. For each mode the test sets CurrentMode, enters graphics and loads the
// palette before drawing, because DrawPattern reads the expected palette colours from the DAC.
// DrawPattern lays the pattern out in the mode's memory format, sends it through WriteThroughBanks
// and returns the expected colours. Widen5 and Widen6 bring short colour components to eight bits
// for that comparison.
uint32_t Widen5(uint32_t v) { return (v << 3) | (v >> 2); }
// Repeats the top bits in the free low ones, so full scale stays full: 63 gives 252 | 3 = 255,
// where a plain shift would stop at 252.
uint32_t Widen6(uint32_t v) { return (v << 2) | (v >> 4); }

// The pattern: a value per pixel that differs between neighbours, rows and
// banks.
uint32_t PatternValue(int x, int y) {
  // A step right adds 7, or 18 where x reaches a multiple of 32, and a step down adds 13. Modulo
  // 16 these are 7, 2 and 13, so neighbours differ in 16 colours too.
  return static_cast<uint32_t>(x * 7 + y * 13 + (x >> 5) * 11);
}

// Writes a whole screen memory image through the window, 64 KB per bank.
void WriteThroughBanks(const std::vector<uint8_t>& image) {
  machine::Segment window = machine::Machine::Current().Selector(Screen.screenSelector);
  for (size_t at = 0; at < image.size(); at += 0x10000) {
    SetBank(static_cast<uint16_t>(at >> 16));
    // The last bank is usually partial: 307200 bytes fill banks 0 to 3 and leave 45056 for bank 4.
    size_t n = std::min<size_t>(0x10000, image.size() - at);
    window.WriteBlock(0, image.data() + at, n);
  }
}

// Builds the pattern in screen format, writes it, and returns the colour
// each pixel must show.
std::vector<uint32_t> DrawPattern(const VideoMode& m, machine::Machine& pc) {
  const int w = m.width, h = m.height, bpl = m.bytesPerLine;
  std::vector<uint32_t> expected(static_cast<size_t>(w) * h);
  const machine::Dac& dac = pc.Adapter().Colours();
  const uint16_t depth = m.Depth();
  // One-bit modes share the planar layout but use plane 0 alone.
  if (m.planes == 4 || depth == 1) {
    std::vector<std::vector<uint8_t>> planes(4, std::vector<uint8_t>(static_cast<size_t>(bpl) * h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint32_t colour = depth == 1 ? PatternValue(x, y) & 1 : PatternValue(x, y) & 15;
        for (int p = 0; p < 4; ++p) {
          // Bit p of the colour goes to plane p, with the leftmost pixel in the highest bit: x =
          // 10 sets 20h in byte 1 of the row.
          if (colour & (1u << p))
            planes[p][static_cast<size_t>(y) * bpl + x / 8] |= 0x80 >> (x % 8);
        }
        expected[static_cast<size_t>(y) * w + x] = dac.Rgb(static_cast<uint8_t>(colour));
      }
    }
    for (int p = 0; p < (depth == 1 ? 1 : 4); ++p) {
      // The planes share the same window addresses, so the plane must be selected before its banks
      // are written.
      SelectPlane(static_cast<uint8_t>(p));
      WriteThroughBanks(planes[p]);
    }
    return expected;
  }
  const int bytes = depth == 8 ? 1 : depth == 24 ? 3 : 2;
  std::vector<uint8_t> image(static_cast<size_t>(bpl) * h);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = image.data() + static_cast<size_t>(y) * bpl;
    for (int x = 0; x < w; ++x) {
      uint32_t v = PatternValue(x, y);
      uint32_t& out = expected[static_cast<size_t>(y) * w + x];
      uint8_t* px = row + x * bytes;
      if (depth == 8) {
        px[0] = static_cast<uint8_t>(v);
        out = dac.Rgb(px[0]);
      } else if (depth == 15 || depth == 16) {
        // Small pattern values would leave the high bits empty. The upper half of the wrapping
        // 32-bit product spreads them over the word: 7 becomes 5384h.
        uint32_t word = (v * 2654435761u) >> 16;
        if (depth == 15) word &= 0x7FFF;
        px[0] = static_cast<uint8_t>(word);
        px[1] = static_cast<uint8_t>(word >> 8);
        // Depth 15 has five bits per component. Depth 16 gives green six, so green needs Widen6
        // and red starts at bit 11.
        out = depth == 15 ? (Widen5((word >> 10) & 31) << 16) | (Widen5((word >> 5) & 31) << 8) |
                                Widen5(word & 31)
                          : (Widen5(word >> 11) << 16) | (Widen6((word >> 5) & 63) << 8) |
                                Widen5(word & 31);
      } else {
        uint8_t r = static_cast<uint8_t>(x), g = static_cast<uint8_t>(y),
                b = static_cast<uint8_t>(v);
        // Only the byte order in memory depends on blueFirst. The expected colour is the same, so
        // a mode with the wrong order shows red and blue swapped.
        px[0] = m.blueFirst ? b : r;
        px[1] = g;
        px[2] = m.blueFirst ? r : b;
        out = (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
      }
    }
  }
  WriteThroughBanks(image);
  return expected;
}

class AdapterModesTest : public ::testing::TestWithParam<int> {};

TEST_P(AdapterModesTest, EveryModeShowsThePattern) {
  const int adapter = GetParam();
  DisplayMachine m(adapter);
  if (adapter == kVesaCompatible) {
    DetectAdapter(false);
    // Detection picks the adapter here, so the test stops if it found another one and would run
    // the wrong mode table.
    ASSERT_EQ(CurrentAdapter.index, kVesaCompatible);
  } else {
    SelectAdapter(static_cast<uint16_t>(adapter));
  }
  const AdapterDef def = CurrentAdapter.def;
  // An empty table would skip the loop and pass without testing anything.
  ASSERT_GT(def.modeCount, 0);
  // A grey ramp with colour in it for the palette modes.
  Palette256 ramp{};
  for (int i = 0; i < 256; ++i) {
    ramp[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
               static_cast<uint8_t>((i * 5) & 255)};
  }
  for (uint16_t row = 0; row < def.modeCount; ++row) {
    const VideoMode mode = def.modeTable[row];
    SCOPED_TRACE(testing::Message() << "adapter " << adapter << " row " << row << " mode "
                                    << std::hex << mode.modeNumber << std::dec << " " << mode.width
                                    << "x" << mode.height << "x" << mode.Depth());
    CurrentMode = mode;
    ASSERT_TRUE(EnterGraphics(mode.Depth()));
    // Loads 2 entries at depth 1 and 256 at depth 8. Expected colours are read back from the DAC,
    // so any rounding there does not count as an error.
    if (mode.Depth() <= 8) SetDacRange(ramp.data(), 0, static_cast<uint16_t>(1u << mode.Depth()));
    std::vector<uint32_t> expected = DrawPattern(mode, m.pc);
    machine::Frame frame;
    m.pc.Adapter().RenderFrame(frame);
    // The sizes must match before the loop below, which indexes the frame by the length of
    // expected.
    ASSERT_EQ(frame.width, mode.width);
    ASSERT_EQ(frame.height, mode.height);
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      // wrong++ runs only on a mismatch, and its old value is 0 just once, so first keeps the
      // earliest wrong pixel.
      if (frame.pixels[i] != expected[i] && wrong++ == 0) first = i;
    }
    EXPECT_EQ(wrong, 0u) << "first at x=" << first % mode.width << " y=" << first / mode.width
                         << ": " << std::hex << frame.pixels[first] << " instead of "
                         << expected[first];
    // Each mode is left before the next is entered, and BIOS mode 3 confirms the return to text.
    LeaveGraphics();
    EXPECT_EQ(m.BiosMode(), 3);
  }
}

// Range excludes its upper end, so the parameters are 0 to kAdapterCount - 1.
INSTANTIATE_TEST_SUITE_P(AllAdapters, AdapterModesTest, ::testing::Range(0, kAdapterCount));

}  // namespace
}  // namespace display
