// ReadTiffImage into the line store against libtiff decoding the same file,
// for a 4000 x 3000 RGB image with LZW and predictor 2, uncompressed and
// with Packbits. The files are made once per run with ImageMagick and
// tiffcp; the ratio of the two times per compression is what counts.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "formats/tiff_reader.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/line_store.h"

namespace {

void Quiet(std::string_view) {}
bool Yes(std::string_view) { return true; }
void NoProgress(int32_t, int32_t) {}

struct Files {
  std::filesystem::path dir;
  std::unique_ptr<machine::Machine> pc;
  std::unique_ptr<machine::MachineScope> scope;
  int channel = -1;

  Files() {
    dir = std::filesystem::temp_directory_path() / ("quoll-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto p = [&](const char* n) { return (dir / n).string(); };
    std::string make =
        "/usr/bin/convert rose: -resize 4000x3000! -attenuate 0.4 +noise Gaussian "
        "-depth 8 -compress None " +
        p("none.tif") + " && /usr/bin/tiffcp -c lzw:2 -r 64 " + p("none.tif") + " " + p("lzw.tif") +
        " && /usr/bin/tiffcp -c packbits -r 64 " + p("none.tif") + " " + p("pack.tif");
    if (std::system(make.c_str()) != 0) std::abort();
    machine::MachineConfig config;
    config.heapBytes = 512ull << 20;
    config.drives['T'] = dir.string();
    config.currentHostDir = dir.string();
    config.programDir = dir.string();
    config.environment["TEMP"] = "T:\\";
    config.mirrorStdout = false;
    pc = std::make_unique<machine::Machine>(config);
    scope = std::make_unique<machine::MachineScope>(*pc);
    store::StoreStartup();
    store::ShowLineHook = Quiet;
    store::AskHook = Yes;
    store::ProgressHook = NoProgress;
    store::AbortHook = store::NeverAbort;
    store::AllocChannel(channel);
    store::PointChannelAtStore(channel);
  }
  ~Files() { std::filesystem::remove_all(dir); }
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
    if (!formats::ReadTiffHeader(dos) || !formats::ReadTiffImage(dos, f.channel)) {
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
  std::string path = (f.dir / kNames[state.range(0)]).string();
  for (auto _ : state) {
    TIFF* t = TIFFOpen(path.c_str(), "r");
    std::vector<uint8_t> image(static_cast<size_t>(TIFFStripSize(t)) * TIFFNumberOfStrips(t));
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
      TIFFReadEncodedStrip(t, s, image.data() + static_cast<size_t>(s) * TIFFStripSize(t), -1);
    }
    benchmark::DoNotOptimize(image.data());
    TIFFClose(t);
  }
  state.SetLabel(kNames[state.range(0)]);
}

BENCHMARK(Ours)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Libtiff)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
