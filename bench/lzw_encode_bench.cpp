// LZW encoding with horizontal differencing of a 4000 x 3000 RGB image:
// WriteTiff from the line store against tiffcp -c lzw:2 on the same
// uncompressed file (the process, and libtiff's encoder in this process
// with tiffcp's strip size). The time ratio and the ratio of the file sizes
// (counter "bytes") are what counts.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "formats/tiff_reader.h"
#include "formats/tiff_writer.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/line_store.h"
#include "store_machine.h"

namespace {

// Prepares one uncompressed picture in three forms, one for each way of compressing it: a file for
// the tiffcp process, rows in memory for libtiff's encoder, and the line store for WriteTiff. The
// constructor also has tiffcp compress the file once, to learn its strip size before any benchmark
// runs. Shared builds all this on first use, outside the timed loops. Each benchmark then rewrites
// its own output file in every iteration and reports the size of the last one.
struct Image {
  bench::StoreMachine machine{"lzw"};
  int channel = -1;
  uint32_t width = 0, height = 0, rowsPerStrip = 0;
  std::vector<uint8_t> rows;

  std::string Path(const char* name) const { return machine.Path(name); }

  Image() {
    const std::string make =
        "/usr/bin/convert rose: -resize 4000x3000! -attenuate 0.4 +noise Gaussian -depth 8 "
        "-compress None " +
        Path("none.tif") + " && /usr/bin/tiffcp -c lzw:2 " + Path("none.tif") + " " +
        Path("tiffcp.tif");
    if (std::system(make.c_str()) != 0) std::abort();
    TIFF* t = TIFFOpen(Path("none.tif").c_str(), "r");
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
    // Three bytes per pixel, which relies on the 8-bit RGB file made above: 4000 x 3000 takes
    // 36,000,000 bytes.
    rows.resize(static_cast<size_t>(width) * 3 * height);
    for (uint32_t y = 0; y < height; ++y)
      TIFFReadScanline(t, rows.data() + size_t{y} * width * 3, y, 0);
    TIFFClose(t);
    t = TIFFOpen(Path("tiffcp.tif").c_str(), "r");
    TIFFGetField(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    TIFFClose(t);

    machine.Start(512ull << 20);
    channel = machine.Channel();
    store::StoreInit();
    // The picture stays in the store for the rest of the run; OurWriteTiff reads it from there and
    // never loads it again.
    if (!formats::ReadTiffHeader("T:\\NONE.TIF") ||
        !formats::ReadTiffImage("T:\\NONE.TIF", channel))
      std::abort();
  }
};

Image& Shared() {
  static Image image;
  return image;
}

void OurWriteTiff(benchmark::State& state) {
  Image& image = Shared();
  const store::ImageDescRecord loaded = store::ImageDesc;
  for (auto _ : state) {
    // Starts each iteration from the descriptor as loaded, so nothing an earlier write left in it
    // carries over. Compression 5 is LZW and predictor 2 horizontal differencing, as in lzw:2.
    store::ImageDesc = loaded;
    store::ImageDesc.Compression = 5;
    store::ImageDesc.Predictor = 2;
    if (!formats::WriteTiff("T:\\OURS.TIF", image.channel, 16384, true)) {
      state.SkipWithError(store::LastErrorText.c_str());
      break;
    }
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(image.Path("ours.tif")));
}

void TiffcpProcess(benchmark::State& state) {
  Image& image = Shared();
  const std::string command =
      "/usr/bin/tiffcp -c lzw:2 " + image.Path("none.tif") + " " + image.Path("tiffcp.tif");
  for (auto _ : state) {
    // The time includes starting the process and reading the input, which LibtiffEncoder leaves
    // out.
    if (std::system(command.c_str()) != 0) state.SkipWithError("tiffcp failed");
  }
  state.counters["bytes"] =
      static_cast<double>(std::filesystem::file_size(image.Path("tiffcp.tif")));
}

void LibtiffEncoder(benchmark::State& state) {
  Image& image = Shared();
  const std::string path = image.Path("libtiff.tif");
  std::vector<uint8_t> copy;
  const size_t rowBytes = size_t{image.width} * 3;
  for (auto _ : state) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, image.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, image.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Must precede the predictor, a tag that libtiff accepts only once a codec that supports it is
    // selected. All the tags have to be set before the first strip is written.
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PREDICTOR, 2);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, image.rowsPerStrip);
    // Needs a rowsPerStrip above 0 to advance. With 3000 rows and 16 per strip, the last pass has
    // y = 2992 and writes strip 187 with the 8 rows left.
    for (uint32_t y = 0; y < image.height; y += image.rowsPerStrip) {
      const uint32_t rows = std::min(image.rowsPerStrip, image.height - y);
      // The encoder gets a copy, so image.rows stays intact for later iterations whatever is done
      // to the buffer. The vector lives outside the loop and keeps its capacity, which saves an
      // allocation per strip.
      copy.assign(image.rows.begin() + static_cast<ptrdiff_t>(y * rowBytes),
                  image.rows.begin() + static_cast<ptrdiff_t>((y + rows) * rowBytes));
      TIFFWriteEncodedStrip(t, y / image.rowsPerStrip, copy.data(),
                            static_cast<tmsize_t>(copy.size()));
    }
    // Closing writes the directory, so it is timed with the encoding and completes the file before
    // its size is read.
    TIFFClose(t);
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

BENCHMARK(OurWriteTiff)->Unit(benchmark::kMillisecond);
BENCHMARK(TiffcpProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(LibtiffEncoder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
