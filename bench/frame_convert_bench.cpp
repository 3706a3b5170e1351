// Frame conversion of the largest mode of each depth, against a plain copy
// of the same frame's bytes. The ratio of the two is the figure that counts.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "machine/svga_render.h"

namespace {

std::vector<uint8_t> RandomBytes(size_t n) {
  std::vector<uint8_t> v(n);
  std::mt19937 rng(7);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

enum Depth { k8, k16, k24, kPlanar };
struct Frame {
  int width, height, bytesPerPixel;  // planar: bytes per 8 pixels / 8
  Depth depth;
};
const Frame kFrames[] = {
    {1280, 1024, 1, k8},
    {1024, 768, 2, k16},
    {1024, 768, 3, k24},
    {1280, 1024, 0, kPlanar},
};

size_t MemoryBytes(const Frame& f) {
  size_t pixels = static_cast<size_t>(f.width) * f.height;
  return f.depth == kPlanar ? pixels / 2 : pixels * f.bytesPerPixel;
}

void BM_Convert(benchmark::State& state) {
  const Frame& f = kFrames[state.range(0)];
  std::vector<uint8_t> vram = RandomBytes(MemoryBytes(f));
  std::vector<uint32_t> out(static_cast<size_t>(f.width) * f.height);
  std::array<uint32_t, 256> palette{};
  for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010101u;
  std::array<uint32_t, 16> sixteen{};
  for (uint32_t i = 0; i < 16; ++i) sixteen[i] = i * 0x111111u;
  const machine::PlanarColours colours(sixteen);
  const size_t rowBytes = MemoryBytes(f) / static_cast<size_t>(f.height);
  for (auto _ : state) {
    for (int y = 0; y < f.height; ++y) {
      const uint8_t* src = vram.data() + static_cast<size_t>(y) * rowBytes;
      uint32_t* dst = out.data() + static_cast<size_t>(y) * f.width;
      switch (f.depth) {
        case k8:
          machine::ConvertRow8(src, f.width, palette, dst);
          break;
        case k16:
          machine::ConvertRow565(src, f.width, dst);
          break;
        case k24:
          machine::ConvertRowBgr24(src, f.width, dst);
          break;
        case kPlanar:
          machine::ConvertPlanarRow(src, f.width, colours, dst);
          break;
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(f.width) + "x" + std::to_string(f.height));
}

// A copy of the frame's bytes as they lie in video memory.
void BM_MemcpyVideoMemory(benchmark::State& state) {
  const Frame& f = kFrames[state.range(0)];
  std::vector<uint8_t> vram = RandomBytes(MemoryBytes(f));
  std::vector<uint8_t> copy(vram.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), vram.data(), vram.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}

// A copy of the converted frame's bytes (four per pixel).
void BM_MemcpyFrame(benchmark::State& state) {
  const Frame& f = kFrames[state.range(0)];
  std::vector<uint32_t> frame(static_cast<size_t>(f.width) * f.height, 0x123456);
  std::vector<uint32_t> copy(frame.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), frame.data(), frame.size() * 4);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_Convert)->DenseRange(0, 3);
BENCHMARK(BM_MemcpyVideoMemory)->DenseRange(0, 3);
BENCHMARK(BM_MemcpyFrame)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
