// The picture of the direct-colour modes: every 15- and 16-bit word, and
// blue-first 24-bit pixels, as the monitor shows them.
#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "machine/vga.h"

namespace machine {
namespace {

MachineConfig Vesa() {
  MachineConfig c;
  c.adapter = 9;
  c.heapBytes = 1 << 20;
  c.mirrorStdout = false;
  return c;
}

void Video(Machine& pc, uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
  Registers r;
  r.ax = ax;
  r.bx = bx;
  r.dx = dx;
  pc.Intr(0x10, r);
}

// Writes bytes from the start of video memory through the window, 64 KB
// per window position (granularity 4 KB).
void Store(Machine& pc, const std::vector<uint8_t>& bytes) {
  for (size_t at = 0; at < bytes.size(); at += 0x10000) {
    Video(pc, 0x4F05, 0, static_cast<uint16_t>(at / 0x1000));
    const size_t n = std::min<size_t>(0x10000, bytes.size() - at);
    pc.Mem().WriteBlock(0xA0000, bytes.data() + at, n);
  }
}

// A field of `bits` bits widened to 8 by repeating its top bits below it.
uint32_t Widen(uint32_t field, int bits) {
  uint32_t v = field << (8 - bits);
  return v | (v >> bits);
}

struct WordCase {
  uint16_t mode;
  int greenBits;
};

class WordFrameTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordFrameTest, EveryWordShowsItsWidenedFields) {
  const WordCase c = GetParam();
  Machine pc(Vesa());
  MachineScope scope(pc);
  Video(pc, 0x4F02, c.mode);
  std::vector<uint8_t> bytes(2 * 65536);
  for (uint32_t w = 0; w < 65536; ++w) {
    bytes[2 * w] = static_cast<uint8_t>(w);
    bytes[2 * w + 1] = static_cast<uint8_t>(w >> 8);
  }
  Store(pc, bytes);
  Frame f;
  pc.Adapter().RenderFrame(f);
  ASSERT_GE(f.pixels.size(), 65536u);  // 1024 x 768: the words fill the first 64 rows
  for (uint32_t w = 0; w < 65536; ++w) {
    const uint32_t blue = w & 31;
    const uint32_t green = (w >> 5) & ((1u << c.greenBits) - 1);
    const uint32_t red = (w >> (5 + c.greenBits)) & 31;
    const uint32_t want = Widen(red, 5) << 16 | Widen(green, c.greenBits) << 8 | Widen(blue, 5);
    ASSERT_EQ(f.pixels[w], want) << "word " << w;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, WordFrameTest,
                         ::testing::Values(WordCase{0x116, 5}, WordCase{0x117, 6}),
                         [](const auto& info) {
                           return info.param.greenBits == 6 ? "Rgb565" : "Rgb555";
                         });

TEST(TripleFrameTest, BlueFirstPixelsEvenAtTheRowEnd) {
  // 118h stores blue, green, red. Each row's last pixels take the path that
  // reads no further than the row.
  Machine pc(Vesa());
  MachineScope scope(pc);
  Video(pc, 0x4F02, 0x118);
  std::vector<uint8_t> bytes(3 * 1024 * 2);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  Store(pc, bytes);
  Frame f;
  pc.Adapter().RenderFrame(f);
  for (size_t x = 0; x < 2048; ++x) {
    const uint8_t* p = &bytes[3 * x];
    ASSERT_EQ(f.pixels[x], uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]) << "pixel " << x;
  }
}

}  // namespace
}  // namespace machine
