// ReadJpegHeader and ReadJpegImage into the line store against
// libjpeg-turbo (tjDecompress2, with its SIMD) and stb_image decoding the
// same files: a 4000 x 3000 photo-like image at quality 90, 4:2:0, 4:4:4
// and grey, made once per run with ImageMagick and cjpeg. The ratios of
// the times per file are what counts.
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/jpeg_reader.h"
#include "store/image_desc.h"
#include "store/line_store.h"
#include "store_machine.h"

namespace {

// Decodes three variants of one picture with three decoders, each benchmark taking its variant
// from the argument, an index into this array. The order matters: the constructor of Files writes
// the variants by position, and the two peers treat index 2 as grey. Every decoder starts from the
// file on disk in each iteration, so file access is in all three times. Ours goes through the
// machine's T: drive into the line store, the peers through ReadAll into memory.
const char* kNames[] = {"q90_420.jpg", "q90_444.jpg", "q90_grey.jpg"};

struct Files {
  bench::StoreMachine machine{"jpeg-read"};

  Files() {
    auto p = [&](const char* n) { return machine.Path(n); };
    // The commands are chained with &&, so the first failure gives a non-zero status and aborts
    // the run. Sampling 2x2 yields 4:2:0 and 1x1 yields 4:4:4; the grey file has no chroma to
    // sample.
    std::string make = "/usr/bin/convert rose: -resize 4000x3000! -attenuate 0.4 +noise Gaussian " +
                       p("photo.ppm") + " && /usr/bin/cjpeg -quality 90 -sample 2x2 -outfile " +
                       p(kNames[0]) + " " + p("photo.ppm") +
                       " && /usr/bin/cjpeg -quality 90 -sample 1x1 -outfile " + p(kNames[1]) +
                       " " + p("photo.ppm") + " && /usr/bin/cjpeg -quality 90 -grayscale -outfile " +
                       p(kNames[2]) + " " + p("photo.ppm");
    if (std::system(make.c_str()) != 0) std::abort();
    machine.Start(512ull << 20);
  }
};

Files& Shared() {
  static Files files;
  return files;
}

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void Ours(benchmark::State& state) {
  Files& f = Shared();
  const std::string dos = "T:\\" + std::string(kNames[state.range(0)]);
  for (auto _ : state) {
    store::StoreInit();
    // The header is read first, and the image only if that succeeds; either failure reports the
    // store's error text.
    if (!formats::ReadJpegHeader(dos) || !formats::ReadJpegImage(dos, f.machine.Channel())) {
      state.SkipWithError(store::LastErrorText.c_str());
      break;
    }
    benchmark::DoNotOptimize(store::ImageEnd);
    store::StoreDone();
  }
  state.SetLabel(kNames[state.range(0)]);
}

void LibjpegTurbo(benchmark::State& state) {
  Files& f = Shared();
  const std::string path = f.machine.Path(kNames[state.range(0)]);
  tjhandle tj = tjInitDecompress();
  // Sized for the largest case, 4000 x 3000 RGB, or 36,000,000 bytes; grey uses a third of it. It
  // must grow with the picture size in Files, since tjDecompress2 is not told its length.
  std::vector<unsigned char> out(4000 * 3000 * 3);
  for (auto _ : state) {
    std::vector<unsigned char> jpeg = ReadAll(path);
    int w, h, sub, space;
    // Must come before the decompression, which takes w and h from here.
    tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &space);
    const int format = state.range(0) == 2 ? TJPF_GRAY : TJPF_RGB;
    // The 0 after w is the row pitch and means rows without padding: w * 3 bytes in RGB, w in
    // grey.
    if (tjDecompress2(tj, jpeg.data(), jpeg.size(), out.data(), w, 0, h, format, 0) != 0) {
      state.SkipWithError(tjGetErrorStr2(tj));
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  tjDestroy(tj);
  state.SetLabel(kNames[state.range(0)]);
}

void StbImage(benchmark::State& state) {
  Files& f = Shared();
  const std::string path = f.machine.Path(kNames[state.range(0)]);
  for (auto _ : state) {
    std::vector<unsigned char> jpeg = ReadAll(path);
    int w, h, n;
    // The last argument forces one channel for grey and three otherwise, matching the formats
    // chosen for libjpeg-turbo.
    unsigned char* pixels = stbi_load_from_memory(jpeg.data(), static_cast<int>(jpeg.size()), &w,
                                                  &h, &n, state.range(0) == 2 ? 1 : 3);
    if (pixels == nullptr) {
      state.SkipWithError(stbi_failure_reason());
      break;
    }
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  state.SetLabel(kNames[state.range(0)]);
}

BENCHMARK(Ours)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(LibjpegTurbo)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(StbImage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
