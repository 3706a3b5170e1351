// ReadPcdImage of a Photo CD image pack's Base image (768 x 512, written
// by ImageMagick once per run) into the line store, beside ImageMagick
// decoding the same file to raw RGB (a whole process, as a user runs it).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "formats/pcd_reader.h"
#include "store/image_desc.h"
#include "store/line_store.h"
#include "store_load_timing.h"
#include "store_machine.h"

namespace {

struct Files {
  bench::StoreMachine machine{"pcd"};

  Files() {
    const std::string make = "/usr/bin/convert rose: -resize 768x512! " + machine.Path("x.png") +
                             " && /usr/bin/convert " + machine.Path("x.png") +
                             " pcd:" + machine.Path("photo.pcd");
    if (std::system(make.c_str()) != 0) std::abort();
    machine.Start(64ull << 20);
  }
};

Files& Shared() {
  static Files files;
  return files;
}

void ReadOurs(benchmark::State& state) {
  Files& f = Shared();
  bench::TimeStoreLoads(state, [&] {
    return formats::ReadPcdHeader("T:\\PHOTO.PCD") &&
           formats::ReadPcdImage("T:\\PHOTO.PCD", f.machine.Channel());
  });
}

void ReadImageMagick(benchmark::State& state) {
  Files& f = Shared();
  const std::string command =
      "/usr/bin/convert " + f.machine.Path("photo.pcd") + " -depth 8 rgb:/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) std::abort();
  }
}

BENCHMARK(ReadOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
