// Host frame conversion (the machine's RenderFrame) of the largest mode of
// each depth on the VESA board, against a plain copy of the frame's bytes.
// The ratios of the two are the figures that count: one against the bytes
// the frame occupies in video memory, one against the converted frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "machine/frame.h"
#include "machine/machine.h"
#include "machine/vga.h"

namespace {

struct ModeCase {
  uint16_t vesaMode;
  int width, height;
  uint32_t memoryBytes;  // the frame's bytes in video memory
};

const ModeCase kModes[] = {
    {0x107, 1280, 1024, 1280 * 1024},      // 8-bit
    {0x117, 1024, 768, 1024 * 768 * 2},    // 16-bit
    {0x118, 1024, 768, 1024 * 768 * 3},    // 24-bit
    {0x106, 1280, 1024, 1280 * 1024 / 2},  // 16 colours, four planes
};

struct Screen {
  explicit Screen(const ModeCase& m) : pc(Config()), scope(pc) {
    machine::Registers r;
    r.ax = 0x4F02;
    r.bx = m.vesaMode;
    pc.Intr(0x10, r);
    // Random pixels through the window, 4 KB granularity, all planes.
    std::mt19937 rng(7);
    pc.OutW(0x3C4, 0x0F02);
    uint32_t windowBytes = m.vesaMode == 0x106 ? m.memoryBytes / 4 : m.memoryBytes;
    for (uint32_t at = 0; at < windowBytes; at += 0x10000) {
      machine::Registers w;
      w.ax = 0x4F05;
      w.dx = static_cast<uint16_t>(at / 4096);
      pc.Intr(0x10, w);
      for (uint32_t i = 0; i < 0x10000 && at + i < windowBytes; ++i) {
        pc.Mem().Write8(0xA0000 + i, static_cast<uint8_t>(rng()));
      }
    }
  }
  static machine::MachineConfig Config() {
    machine::MachineConfig c;
    c.adapter = 9;
    c.heapBytes = 1 << 20;
    c.mirrorStdout = false;
    return c;
  }
  machine::Machine pc;
  machine::MachineScope scope;
};

void BM_RenderFrame(benchmark::State& state) {
  const ModeCase& m = kModes[state.range(0)];
  Screen screen(m);
  machine::Frame frame;
  for (auto _ : state) {
    screen.pc.Adapter().RenderFrame(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
    benchmark::ClobberMemory();
  }
  if (frame.width != m.width || frame.height != m.height) state.SkipWithError("wrong geometry");
  state.SetLabel(std::to_string(m.width) + "x" + std::to_string(m.height));
}

void Copy(benchmark::State& state, size_t bytes) {
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

void BM_MemcpyVideoMemoryBytes(benchmark::State& state) {
  Copy(state, kModes[state.range(0)].memoryBytes);
}

void BM_MemcpyFrameBytes(benchmark::State& state) {
  const ModeCase& m = kModes[state.range(0)];
  Copy(state, static_cast<size_t>(m.width) * m.height * 4);
}

BENCHMARK(BM_RenderFrame)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyVideoMemoryBytes)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyFrameBytes)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
