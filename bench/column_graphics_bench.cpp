// A 4000 x 3000 RGB image on A4 (210 x 157.5 mm) printed on the Epson
// Stylus at 360 dpi into a print file: the raster engine's reduction and
// dither and the 48-pin bands. column_graphics_peers.sh runs Ghostscript's
// LQ-850 driver on the same pixels beside it. With QUOLL_PRINT_PPM set the
// pixels are also written there for the peer.
#include <benchmark/benchmark.h>

#include "print/column_graphics.h"
#include "print_image.h"

namespace {

constexpr int kStylus360 = 18;

void BM_Stylus360A4(benchmark::State& state) {
  const auto job = bench::A4Job<print::ColumnJob>("T:\\OUT.PRN");
  bench::TimePrints(state, "columns", "out.prn",
                    [&job] { return print::PrintColumnGraphics(kStylus360, job); });
}
BENCHMARK(BM_Stylus360A4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
