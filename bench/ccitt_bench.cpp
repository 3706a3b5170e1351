// Group 4 and Group 3 decoding of an A4 page of text at 300 dpi, rendered
// once per run with Ghostscript, against libtiff decoding the same file:
// the codec on the strips in memory, and the whole TIFF reader into the
// line store. The ratio of our time to libtiff's is what counts.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "formats/ccitt_codec.h"
#include "formats/tiff_reader.h"
#include "libtiff_peer.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/line_store.h"
#include "store_machine.h"

namespace {

// Sixty lines of text in two sizes, a heading and a rule: a typical page.
constexpr const char* kPage = R"(%!PS
/Times-Roman findfont 10 scalefont setfont
0 1 59 { /i exch def 56 770 i 12 mul sub moveto
  (The quick brown fox jumps over the lazy dog; Zwoelf Boxkaempfer jagen Viktor quer ueber den Sylter Deich.) show } for
/Helvetica-Bold findfont 24 scalefont setfont 56 800 moveto (A4 page of text at 300 dpi) show
56 50 moveto 540 50 lineto 2 setlinewidth stroke
showpage
)";

// Renders the page into two TIFFs through machine.Path and then starts the machine, so the
// benchmarks find both files under T: and none of them times Ghostscript. A failed run aborts the
// process, as there would be nothing to measure.
struct Page {
  bench::StoreMachine machine{"ccitt"};

  Page() {
    // The stream is a temporary that dies at the end of this statement, so the PostScript is
    // flushed and closed before gs opens it.
    std::ofstream(machine.Path("page.ps")) << kPage;
    // Each device name is also the stem of its output file, and kFiles repeats the names, so the
    // two lists must change together.
    for (const char* device : {"tiffg4", "tiffg3"}) {
      const std::string make =
          std::string("/usr/bin/gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=") + device +
          " -r300 -sPAPERSIZE=a4 -sOutputFile=" + machine.Path(std::string(device) + ".tif") + " " +
          machine.Path("page.ps");
      if (std::system(make.c_str()) != 0) std::abort();
    }
    machine.Start(256ull << 20);
  }
};

Page& Shared() {
  static Page page;
  return page;
}

// Indexed by the benchmark argument: DenseRange(0, 1) includes both ends, so 0 runs Group 4 and 1
// runs Group 3.
const char* kFiles[] = {"tiffg4.tif", "tiffg3.tif"};

// Accepts every row and stores nothing, so that OurCodec times the decoding without the cost of
// keeping pixels.
class Discard : public formats::CcittRowSink {
 public:
  bool TakeRow(const uint8_t* row, int32_t) override {
    benchmark::DoNotOptimize(row);
    return true;
  }
};

// The strips of the file as libtiff stores them, and how to decode them.
struct Strips {
  formats::CcittParams params;
  int32_t rowsPerStrip = 0, height = 0;
  std::vector<std::vector<uint8_t>> strips;
};

Strips LoadStrips(const std::string& path) {
  Strips s;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  uint32_t w = 0, h = 0, rps = 0, options = 0;
  uint16_t compression = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  // When the tag is absent the default is the largest 32-bit value, meaning one strip for the
  // whole image; the min with h below reduces it to the height before the cast to int32_t.
  TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rps);
  TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
  // libtiff knows this tag only with Group 3 compression. For Group 4 options stays 0, which
  // leaves twoDimensional false; in a Group 3 file bit 0 marks two-dimensional coding.
  if (compression == COMPRESSION_CCITTFAX3) TIFFGetField(t, TIFFTAG_GROUP3OPTIONS, &options);
  s.params.width = static_cast<int32_t>(w);
  formats::CcittCodingOf(compression, s.params.coding);
  s.params.twoDimensional = (options & 1) != 0;
  s.height = static_cast<int32_t>(h);
  s.rowsPerStrip = static_cast<int32_t>(std::min(rps, h));
  for (tstrip_t i = 0; i < TIFFNumberOfStrips(t); ++i) {
    std::vector<uint8_t> strip(static_cast<size_t>(TIFFRawStripSize(t, i)));
    // A raw strip is still compressed: libtiff only fetches the bytes here, so the decoding is
    // left to the timed loop in OurCodec.
    TIFFReadRawStrip(t, i, strip.data(), static_cast<tmsize_t>(strip.size()));
    s.strips.push_back(std::move(strip));
  }
  TIFFClose(t);
  return s;
}

void OurCodec(benchmark::State& state) {
  Page& page = Shared();
  const Strips s = LoadStrips(page.machine.Path(kFiles[state.range(0)]));
  formats::CcittDecoder decoder;
  decoder.Begin(s.params);
  Discard sink;
  for (auto _ : state) {
    int32_t done = 0;
    for (const auto& strip : s.strips) {
      formats::MemorySource source(strip);
      // The last strip may be short: 3500 rows at 1000 per strip are decoded as 1000, 1000, 1000
      // and 500.
      const int32_t rows = std::min(s.rowsPerStrip, s.height - done);
      if (decoder.DecodeStrip(source, rows, sink) != formats::CcittStatus::kOk) {
        state.SkipWithError("decode failed");
        return;
      }
      done += rows;
    }
  }
  state.SetLabel(kFiles[state.range(0)]);
}

void OurReader(benchmark::State& state) {
  Page& page = Shared();
  const std::string dos = "T:\\" + std::string(kFiles[state.range(0)]);
  for (auto _ : state) {
    // The store is set up and closed within the timed loop, so each pass loads into a fresh store
    // and its cost counts as part of the reader's time.
    store::StoreInit();
    if (!formats::ReadTiffHeader(dos) || !formats::ReadTiffImage(dos, page.machine.Channel())) {
      state.SkipWithError(store::LastErrorText.c_str());
      break;
    }
    benchmark::DoNotOptimize(store::ImageEnd);
    store::StoreDone();
  }
  state.SetLabel(kFiles[state.range(0)]);
}

void Libtiff(benchmark::State& state) {
  Page& page = Shared();
  const std::string path = page.machine.Path(kFiles[state.range(0)]);
  for (auto _ : state) {
    bench::LibtiffDecodeStrips(path);
  }
  state.SetLabel(kFiles[state.range(0)]);
}

BENCHMARK(OurCodec)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(OurReader)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(Libtiff)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
