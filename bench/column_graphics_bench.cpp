// A 4000 x 3000 RGB image on A4 (210 x 157.5 mm) printed on the Epson
// Stylus at 360 dpi into a print file: the raster engine's reduction and
// dither and the 48-pin bands. column_graphics_peers.sh runs Ghostscript's
// LQ-850 driver on the same pixels beside it. With QUOLL_PRINT_RGB set the
// pixels are also written there, as raw RGB, for the peer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "print/column_graphics.h"
#include "print/print_output.h"
#include "process/image_rows.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "store_machine.h"

namespace {

constexpr int kW = 4000, kH = 3000;
constexpr int kStylus360 = 18;

void BM_Stylus360A4(benchmark::State& state) {
  store::ResetChannels();  // each repetition starts a machine of its own
  bench::StoreMachine machine{"columns"};
  machine.Start(256ull << 20);
  store::ImageChannel = machine.Channel();
  store::ImageDescRecord& d = store::ImageDesc;
  d = store::ImageDescRecord{};
  d.Width = kW, d.Height = kH, d.BitsPerSample = 8, d.SamplesPerPixel = 3, d.Photometric = 2;
  d.BytesPerRow = kW * 3;
  store::ImageStart = 0;
  std::vector<uint8_t> row(kW * 3);
  std::ofstream rgb;
  if (const char* path = std::getenv("QUOLL_PRINT_RGB")) rgb.open(path, std::ios::binary);
  for (int y = 0; y < kH; ++y) {
    for (int i = 0; i < kW * 3; ++i) row[i] = static_cast<uint8_t>(i * 7 + y * 3 + (i * y >> 9));
    process::WriteImageBytes(int64_t{y} * kW * 3, row.data(), kW * 3);
    if (rgb) rgb.write(reinterpret_cast<const char*>(row.data()), kW * 3);
  }
  store::ImageEnd = kW * kH * 3;
  print::PrePrintName.clear();
  print::PostPrintName.clear();
  print::ColumnJob job;
  job.output = "T:\\OUT.PRN";
  job.widthMm = 210, job.heightMm = 157.5, job.xMm = 0, job.yMm = 227.25;
  for (auto _ : state) {
    store::Channels[store::ImageChannel].ChannelSeek(store::ImageStart);
    if (!print::PrintColumnGraphics(kStylus360, job)) state.SkipWithError("the print failed");
  }
  state.counters["bytes_out"] =
      static_cast<double>(std::filesystem::file_size(machine.Path("out.prn")));
}
BENCHMARK(BM_Stylus360A4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
