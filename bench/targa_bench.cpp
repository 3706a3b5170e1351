// ReadTargaImage of a 4000 x 3000 24-bit Targa (bottom row first, as
// ImageMagick writes it) into the line store, beside a memcpy of its pixel
// data and stb_image's Targa decode of the same file. The ratio to the
// memcpy is what counts.
#include <benchmark/benchmark.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb/stb_image.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "formats/targa_reader.h"
#include "store/image_desc.h"
#include "store/line_store.h"
#include "store_load_timing.h"
#include "store_machine.h"

namespace {

struct Files {
  bench::StoreMachine machine{"targa"};
  std::vector<uint8_t> bytes;

  Files() {
    const std::string make =
        "/usr/bin/convert rose: -resize 4000x3000! -compress None " + machine.Path("photo.tga");
    if (std::system(make.c_str()) != 0) std::abort();
    std::ifstream in(machine.Path("photo.tga"), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    machine.Start(512ull << 20);
  }
};

Files& Shared() {
  static Files files;
  return files;
}

void ReadOurs(benchmark::State& state) {
  Files& f = Shared();
  bench::TimeStoreLoads(state, [&] {
    return formats::ReadTargaHeader("T:\\PHOTO.TGA") &&
           formats::ReadTargaImage("T:\\PHOTO.TGA", f.machine.Channel());
  });
}

void Memcpy(benchmark::State& state) {
  Files& f = Shared();
  const size_t pixels = f.bytes.size() - 18;
  std::vector<uint8_t> copy(pixels);
  for (auto _ : state) {
    std::memcpy(copy.data(), f.bytes.data() + 18, pixels);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}

void ReadStb(benchmark::State& state) {
  Files& f = Shared();
  for (auto _ : state) {
    int w = 0, h = 0, n = 0;
    stbi_uc* px =
        stbi_load_from_memory(f.bytes.data(), static_cast<int>(f.bytes.size()), &w, &h, &n, 0);
    if (px == nullptr) std::abort();
    benchmark::DoNotOptimize(px);
    stbi_image_free(px);
  }
}

BENCHMARK(ReadOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadStb)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
