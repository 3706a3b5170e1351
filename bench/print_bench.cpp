// Colour PostScript of a 4000 x 3000 RGB image on A4 into a print file, the
// job the peers in print_peers.sh do on the same pixels. With
// QUOLL_PRINT_PPM set the pixels are also written there for the peers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "print/postscript.h"
#include "print/print_output.h"
#include "process/image_rows.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "store_machine.h"

namespace {

constexpr int kW = 4000, kH = 3000;

void BM_ColourPostScriptA4(benchmark::State& state) {
  store::ResetChannels();  // each repetition starts a machine of its own
  bench::StoreMachine machine{"print"};
  machine.Start(256ull << 20);
  store::ImageDescRecord& d = store::ImageDesc;
  d = store::ImageDescRecord{};
  d.Width = kW, d.Height = kH, d.BitsPerSample = 8, d.SamplesPerPixel = 3, d.Photometric = 2;
  d.BytesPerRow = kW * 3;
  store::ImageStart = 0;
  std::vector<uint8_t> row(kW * 3);
  std::ofstream ppm;
  if (const char* path = std::getenv("QUOLL_PRINT_PPM"))
    ppm.open(path, std::ios::binary), ppm << "P6\n" << kW << " " << kH << "\n255\n";
  for (int y = 0; y < kH; ++y) {
    for (int i = 0; i < kW * 3; ++i) row[i] = static_cast<uint8_t>(i * 7 + y * 3 + (i * y >> 9));
    process::WriteImageBytes(int64_t{y} * kW * 3, row.data(), kW * 3);
    if (ppm) ppm.write(reinterpret_cast<const char*>(row.data()), kW * 3);
  }
  store::ImageEnd = kW * kH * 3;
  print::PrePrintName.clear();
  print::PostPrintName.clear();
  print::PsJob job;
  job.title = "T:\\IMAGE.TIF";
  job.output = "T:\\OUT.PS";
  job.colour = true;
  job.widthMm = 210, job.heightMm = 157.5, job.xMm = 0, job.yMm = 227.25;
  job.paper = "A4 (210x297 mm)";
  for (auto _ : state)
    if (!print::PrintPostScript(job)) state.SkipWithError("the print failed");
  state.counters["bytes_out"] =
      static_cast<double>(std::filesystem::file_size(machine.Path("out.ps")));
}
BENCHMARK(BM_ColourPostScriptA4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
