// Colour PostScript of a 4000 x 3000 RGB image on A4 into a print file, the
// job the peers in print_peers.sh do on the same pixels. With
// QUOLL_PRINT_PPM set the pixels are also written there for the peers.
// The same image as PCL at 300 dpi for the peer in pcl_peers.sh; with
// QUOLL_PRINT_CFG set, a configuration with that printer on a print file
// is written there for the script's whole-process run of quoll.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "print/pcl.h"
#include "print/postscript.h"
#include "print_image.h"
#include "printer_configuration.h"

namespace {

void BM_ColourPostScriptA4(benchmark::State& state) {
  print::PsJob job = bench::A4Job<print::PsJob>("T:\\OUT.PS");
  job.title = "T:\\IMAGE.TIF";
  job.colour = true;
  job.paper = "A4 (210x297 mm)";
  bench::TimePrints(state, "print", "out.ps", [&job] { return print::PrintPostScript(job); });
}
BENCHMARK(BM_ColourPostScriptA4)->Unit(benchmark::kMillisecond)->UseRealTime();

// A LaserJet IIP/III at 300 dpi (PackBits rows), the image 210 x 157.5 mm.
void BM_Pcl300A4(benchmark::State& state) {
  const auto job = bench::A4Job<print::PclJob>("T:\\OUT.PCL");
  bench::TimePrints(state, "pcl", "out.pcl", [&job] { return print::PrintOnPclPrinter(6, job); });
}
BENCHMARK(BM_Pcl300A4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The LaserJet IIP/III on a print file.
void WriteLaserJetConfiguration(const char* path) {
  testing_support::WritePrinterConfiguration(path, 6, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* path = std::getenv("QUOLL_PRINT_CFG")) WriteLaserJetConfiguration(path);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
