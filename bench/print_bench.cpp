// Colour PostScript of a 4000 x 3000 RGB image on A4 into a print file, the
// job the peers in print_peers.sh do on the same pixels. With
// QUOLL_PRINT_PPM set the pixels are also written there for the peers.
// The same image as PCL at 300 dpi for the peer in pcl_peers.sh; with
// QUOLL_PRINT_CFG set, a configuration with that printer on a print file
// is written there for the script's whole-process run of quoll.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "config/config_record.h"
#include "display/adapters.h"
#include "print/pcl.h"
#include "print/postscript.h"
#include "print/print_output.h"
#include "print_image.h"
#include "process/image_rows.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "store_machine.h"

namespace {

void BM_ColourPostScriptA4(benchmark::State& state) {
  store::ResetChannels();  // each repetition starts a machine of its own
  bench::StoreMachine machine{"print"};
  machine.Start(256ull << 20);
  bench::StorePrintImage();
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

// A LaserJet IIP/III at 300 dpi (PackBits rows), the image 210 x 157.5 mm.
void BM_Pcl300A4(benchmark::State& state) {
  store::ResetChannels();
  bench::StoreMachine machine{"pcl"};
  machine.Start(256ull << 20);
  bench::StorePrintImage();
  print::PrePrintName.clear();
  print::PostPrintName.clear();
  print::PclJob job;
  job.output = "T:\\OUT.PCL";
  job.widthMm = 210, job.heightMm = 157.5, job.xMm = 0, job.yMm = 227.25;
  for (auto _ : state) {
    store::Channels[store::ImageChannel].ChannelSeek(store::ImageStart);
    if (!print::PrintOnPclPrinter(6, job)) state.SkipWithError("the print failed");
  }
  state.counters["bytes_out"] =
      static_cast<double>(std::filesystem::file_size(machine.Path("out.pcl")));
}
BENCHMARK(BM_Pcl300A4)->Unit(benchmark::kMillisecond)->UseRealTime();

void WriteLaserJetConfiguration(const char* path) {
  config::ConfigRecord r;
  r.version = "5.49";
  r.adapter = display::kVgaStandard;
  uint16_t count = 0;
  const display::VideoMode* modes = display::BuiltInModes(display::kVgaStandard, &count);
  for (uint16_t i = 0; i < count && i < r.modeWords.size(); ++i)
    r.modeWords[i] = static_cast<uint16_t>(modes[i].modeNumber |
                                           (modes[i].blueFirst ? config::kBlueFirstBit : 0));
  r.printer = 6;
  r.port = 0;
  const config::ConfigBytes bytes = config::EncodeConfigRecord(r);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* path = std::getenv("QUOLL_PRINT_CFG")) WriteLaserJetConfiguration(path);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
