// Reading 4000 x 3000 PCX and BMP files into the line store, and writing
// them from it, against the fastest peer of each file measured in the same
// run: stb_image (and a plain memcpy of the pixel data) for uncompressed
// BMP, Pillow's and ImageMagick's decoders for PCX and run-length BMP (stb
// has no run-length BMP), stb_image_write and Pillow for the writers. The
// peers in Python or ImageMagick are timed in their own process without its
// start-up. The ratios of the times per file are what count.
#include <benchmark/benchmark.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/bmp_reader.h"
#include "formats/bmp_writer.h"
#include "formats/pcx_reader.h"
#include "formats/pcx_writer.h"
#include "store/image_desc.h"
#include "store/line_store.h"
#include "store_machine.h"

namespace {

constexpr const char* kFiles[] = {"rgb24.pcx", "pal8.pcx", "rgb24.bmp", "rle8.bmp"};

struct Files {
  bench::StoreMachine machine{"pcx-bmp"};

  Files() {
    auto p = [&](const char* n) { return machine.Path(n); };
    // A photograph-like RGB image, and a smooth one of 256 colours whose
    // rows have runs for the run-length codings.
    const std::string make =
        "/usr/bin/convert rose: -resize 4000x3000! -attenuate 0.4 +noise Gaussian -depth 8 " +
        p("rgb24.pcx") + " && /usr/bin/convert " + p("rgb24.pcx") + " BMP3:" + p("rgb24.bmp") +
        " && /usr/bin/convert rose: -resize 4000x3000! +dither -colors 256 " + p("pal8.pcx") +
        " && /usr/bin/convert " + p("pal8.pcx") + " -compress RLE BMP3:" + p("rle8.bmp");
    if (std::system(make.c_str()) != 0) std::abort();
    machine.Start(512ull << 20);
  }
};

Files& Shared() {
  static Files files;
  return files;
}

bool IsPcx(int file) { return std::string(kFiles[file]).ends_with(".pcx"); }

bool ReadIntoStore(Files& f, int file) {
  const std::string dos = "T:\\" + std::string(kFiles[file]);
  store::StoreInit();
  if (IsPcx(file)) {
    return formats::ReadPcxHeader(dos) && formats::ReadPcxImage(dos, f.machine.Channel());
  }
  return formats::ReadBmpHeader(dos) && formats::ReadBmpImage(dos, f.machine.Channel());
}

void OursRead(benchmark::State& state) {
  Files& f = Shared();
  const int file = static_cast<int>(state.range(0));
  for (auto _ : state) {
    if (!ReadIntoStore(f, file)) {
      state.SkipWithError(store::LastErrorText.c_str());
      break;
    }
    benchmark::DoNotOptimize(store::ImageEnd);
    store::StoreDone();
  }
  state.SetLabel(kFiles[file]);
}

// A peer timed by the helper script: each iteration is one of its runs.
void ScriptPeer(benchmark::State& state, const char* mode, int file) {
  Files& f = Shared();
  const std::string command = "/usr/bin/python3 " + std::string(QUOLL_BENCH_DIR) +
                              "/pcx_bmp_peers.py " + mode + " " + f.machine.Path(kFiles[file]) +
                              " 3";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    double seconds = -1;
    if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1 || pclose(pipe) != 0 ||
        seconds <= 0) {
      state.SkipWithError(command.c_str());
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetLabel(kFiles[file]);
}

void PillowRead(benchmark::State& state) {
  ScriptPeer(state, "pillow-read", static_cast<int>(state.range(0)));
}
void MagickRead(benchmark::State& state) {
  ScriptPeer(state, "magick-read", static_cast<int>(state.range(0)));
}

void StbRead(benchmark::State& state) {
  const std::string path = Shared().machine.Path("rgb24.bmp");
  for (auto _ : state) {
    int w, h, n;
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 0);
    if (pixels == nullptr) {
      state.SkipWithError("stb_image cannot read the file");
      break;
    }
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  state.SetLabel("rgb24.bmp");
}

// The floor for an uncompressed file: copying its pixel bytes once.
void MemcpyPixels(benchmark::State& state) {
  std::vector<uint8_t> from(size_t{4000} * 3000 * 3, 1), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel("rgb24.bmp pixels");
}

// Writing the image of a file from the store into a new file.
void OursWrite(benchmark::State& state) {
  Files& f = Shared();
  const int file = static_cast<int>(state.range(0));
  if (!ReadIntoStore(f, file)) {
    state.SkipWithError(store::LastErrorText.c_str());
    return;
  }
  const std::string out = std::string("T:\\OUT") + (IsPcx(file) ? ".PCX" : ".BMP");
  for (auto _ : state) {
    if (!(IsPcx(file) ? formats::WritePcx(out, f.machine.Channel())
                      : formats::WriteBmp(out, f.machine.Channel()))) {
      state.SkipWithError(store::LastErrorText.c_str());
      break;
    }
  }
  store::StoreDone();
  state.SetLabel(kFiles[file]);
}

void PillowWrite(benchmark::State& state) {
  ScriptPeer(state, "pillow-write", static_cast<int>(state.range(0)));
}

void StbWrite(benchmark::State& state) {
  const std::string in = Shared().machine.Path("rgb24.bmp");
  const std::string out = Shared().machine.Path("stb.bmp");
  int w, h, n;
  unsigned char* pixels = stbi_load(in.c_str(), &w, &h, &n, 3);
  for (auto _ : state) {
    if (pixels == nullptr || !stbi_write_bmp(out.c_str(), w, h, 3, pixels)) {
      state.SkipWithError("stb_image_write cannot write the file");
      break;
    }
  }
  stbi_image_free(pixels);
  state.SetLabel("rgb24.bmp");
}

BENCHMARK(OursRead)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(PillowRead)
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MagickRead)
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(StbRead)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(OursWrite)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(PillowWrite)
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(StbWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
