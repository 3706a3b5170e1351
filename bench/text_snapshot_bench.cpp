// A text-screen snapshot: rendering the 80x25 screen to a frame through
// the font in plane 2, and encoding that frame as PNG, each beside a plain
// copy of the frame's bytes so that the figures read as ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/png.h"
#include "machine/machine.h"
#include "machine/vga.h"

namespace {

machine::MachineConfig BenchConfig() {
  machine::MachineConfig c;
  c.adapter = 0;
  c.heapBytes = 1 << 20;
  c.mirrorStdout = false;
  return c;
}

// A busy screen: every cell used, varied characters and attributes.
void FillScreen(machine::Machine& pc) {
  for (uint32_t i = 0; i < 80 * 25; ++i) {
    pc.Mem().Write8(0xB8000 + 2 * i, static_cast<uint8_t>(0x20 + i % 200));
    pc.Mem().Write8(0xB8000 + 2 * i + 1, static_cast<uint8_t>(0x07 + (i / 80) * 0x11));
  }
}

void BM_CopyTextFrame(benchmark::State& state) {
  std::vector<uint32_t> from(720 * 400, 0x123456), to(720 * 400);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyTextFrame);

void BM_RenderTextFrame(benchmark::State& state) {
  machine::Machine pc(BenchConfig());
  machine::MachineScope scope(pc);
  FillScreen(pc);
  machine::Frame frame;
  for (auto _ : state) {
    pc.Adapter().RenderFrame(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_RenderTextFrame);

void BM_EncodeTextPng(benchmark::State& state) {
  machine::Machine pc(BenchConfig());
  machine::MachineScope scope(pc);
  FillScreen(pc);
  machine::Frame frame;
  pc.Adapter().RenderFrame(frame);
  std::string path = (std::filesystem::temp_directory_path() /
                      ("quoll_bench_" + std::to_string(::getpid()) + ".png"))
                         .string();
  for (auto _ : state) {
    if (!host::WritePng(path, frame)) state.SkipWithError("cannot write the PNG");
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_EncodeTextPng);

}  // namespace

BENCHMARK_MAIN();
