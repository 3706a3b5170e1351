// ReadTiffImage into the line store against libtiff decoding the same file,
// for a 4000 x 3000 RGB image with LZW and predictor 2, uncompressed and
// with Packbits. The files are made once per run with ImageMagick and
// tiffcp; the ratio of the two times per compression is what counts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/tiff_reader.h"
#include "libtiff_peer.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/line_store.h"
#include "store_machine.h"

namespace {

struct Files {
  bench::StoreMachine machine{"tiff-read"};

  Files() {
    auto p = [&](const char* n) { return machine.Path(n); };
    std::string make =
        "/usr/bin/convert rose: -resize 4000x3000! -attenuate 0.4 +noise Gaussian "
        "-depth 8 -compress None " +
        p("none.tif") + " && /usr/bin/tiffcp -c lzw:2 -r 64 " + p("none.tif") + " " + p("lzw.tif") +
        " && /usr/bin/tiffcp -c packbits -r 64 " + p("none.tif") + " " + p("pack.tif");
    if (std::system(make.c_str()) != 0) std::abort();
    machine.Start(512ull << 20);
  }
};

Files& Shared() {
  static Files files;
  return files;
}

const char* kNames[] = {"lzw.tif", "none.tif", "pack.tif"};

void Ours(benchmark::State& state) {
  Files& f = Shared();
  std::string dos = "T:\\" + std::string(kNames[state.range(0)]);
  for (auto _ : state) {
    store::StoreInit();
    if (!formats::ReadTiffHeader(dos) || !formats::ReadTiffImage(dos, f.machine.Channel())) {
      state.SkipWithError(store::LastErrorText.c_str());
      break;
    }
    benchmark::DoNotOptimize(store::ImageEnd);
    store::StoreDone();
  }
  state.SetLabel(kNames[state.range(0)]);
}

void Libtiff(benchmark::State& state) {
  Files& f = Shared();
  std::string path = f.machine.Path(kNames[state.range(0)]);
  for (auto _ : state) {
    bench::LibtiffDecodeStrips(path);
  }
  state.SetLabel(kNames[state.range(0)]);
}

BENCHMARK(Ours)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Libtiff)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
