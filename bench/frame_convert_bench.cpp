// Frame conversion of the largest mode of each depth, against a plain copy
// of the same frame's bytes. The ratio of the two is the figure that counts.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "machine/svga_render.h"

namespace {

using machine::PixelFormat;

std::vector<uint8_t> RandomBytes(size_t n) {
  std::vector<uint8_t> v(n);
  std::mt19937 rng(7);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

struct Frame {
  int width, height;
  PixelFormat format;
};

size_t FrameBytes(const Frame& f) {
  if (machine::IsPlanar(f.format)) return static_cast<size_t>(f.width / 8) * f.height * 4;
  return static_cast<size_t>(f.width) * f.height * machine::BytesPerPixel(f.format);
}

const Frame kFrames[] = {
    {1280, 1024, PixelFormat::kPacked8},
    {1024, 768, PixelFormat::kRgb565},
    {1024, 768, PixelFormat::kBgr24},
    {1280, 1024, PixelFormat::kPlanar4},
};

void BM_Convert(benchmark::State& state) {
  const Frame& f = kFrames[state.range(0)];
  std::vector<uint8_t> vram = RandomBytes(FrameBytes(f));
  std::vector<uint32_t> out(static_cast<size_t>(f.width) * f.height);
  machine::ColourTable256 palette{};
  for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010101u;
  std::array<uint32_t, 16> colours{};
  for (uint32_t i = 0; i < 16; ++i) colours[i] = i * 0x111111u;
  for (auto _ : state) {
    if (machine::IsPlanar(f.format)) {
      size_t planeBytes = vram.size() / 4;
      const uint8_t* planes[4] = {vram.data(), vram.data() + 1, vram.data() + 2, vram.data() + 3};
      machine::ConvertPlanar(planes, 4, planeBytes, 0, static_cast<size_t>(f.width / 8), f.width,
                             f.height, colours, out.data());
    } else {
      size_t pitch = static_cast<size_t>(f.width) * machine::BytesPerPixel(f.format);
      machine::ConvertPacked(vram.data(), vram.size(), 0, pitch, f.width, f.height, f.format,
                             palette, out.data());
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(f.width) + "x" + std::to_string(f.height));
}

void BM_Memcpy(benchmark::State& state) {
  const Frame& f = kFrames[state.range(0)];
  std::vector<uint8_t> vram = RandomBytes(FrameBytes(f));
  std::vector<uint8_t> copy(vram.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), vram.data(), vram.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}

// The same copy for the converted frame's bytes (four per pixel).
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
BENCHMARK(BM_Memcpy)->DenseRange(0, 3);
BENCHMARK(BM_MemcpyFrame)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
