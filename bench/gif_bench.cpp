// The GIF reader and writer against giflib and stb_image on a 4000 x 3000
// photo-like picture with 256 colours made by ImageMagick once per run.
// Reading: ReadGifImage into the line store against giflib's DGifSlurp and
// stb_image's GIF decode of the same file. Writing: WriteGif from the store
// against giflib's EGifPutLine encoder over the same pixels; the counter
// "bytes" gives each file's size. The ratios of the times are what counts.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/gif_reader.h"
#include "formats/gif_writer.h"
#include "store/image_desc.h"
#include "store/line_store.h"
#include "store_load_timing.h"
#include "store_machine.h"

namespace {

// Prepares one GIF and lets each codec read it or write it again. The constructor makes the
// picture, keeps its bytes in memory for stb_image and starts the machine; Shared builds this
// once, outside the timed loops. The readers decode the whole file in every iteration. The writers
// decode it once beforehand and time only the encoding, then report the size of the file they
// left.
struct Files {
  bench::StoreMachine machine{"gif"};
  std::vector<uint8_t> bytes;

  Files() {
    const std::string make =
        "/usr/bin/convert rose: -resize 4000x3000! -attenuate 0.3 "
        "+noise Gaussian -colors 256 " +
        machine.Path("photo.gif");
    if (std::system(make.c_str()) != 0) std::abort();
    std::ifstream in(machine.Path("photo.gif"), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    machine.Start(512ull << 20);
  }
};

Files& Shared() {
  static Files files;
  return files;
}

bool LoadOurs(Files& f) {
  return formats::ReadGifHeader("T:\\PHOTO.GIF") &&
         formats::ReadGifImage("T:\\PHOTO.GIF", f.machine.Channel());
}

void ReadOurs(benchmark::State& state) {
  Files& f = Shared();
  // Only the load is passed in; the loop and its timing are in TimeStoreLoads.
  bench::TimeStoreLoads(state, [&] { return LoadOurs(f); });
}

void ReadGiflib(benchmark::State& state) {
  Files& f = Shared();
  for (auto _ : state) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(f.machine.Path("photo.gif").c_str(), &error);
    // DGifSlurp decodes the whole file into SavedImages, which DGifCloseFile frees again, so each
    // iteration starts from nothing. Opening and reading the file are part of the time.
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) std::abort();
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
    DGifCloseFile(gif, &error);
  }
}

void ReadStb(benchmark::State& state) {
  Files& f = Shared();
  for (auto _ : state) {
    int w = 0, h = 0, n = 0;
    stbi_uc* px =
        stbi_load_from_memory(f.bytes.data(), static_cast<int>(f.bytes.size()), &w, &h, &n, 0);
    if (px == nullptr) std::abort();
    benchmark::DoNotOptimize(px);
    stbi_image_free(px);
  }
}

void WriteOurs(benchmark::State& state) {
  Files& f = Shared();
  store::StoreInit();
  // The picture is loaded once and must stay in the store until the loop ends, as every iteration
  // encodes it from there.
  if (!LoadOurs(f)) std::abort();
  for (auto _ : state) {
    if (!formats::WriteGif("T:\\OURS.GIF", f.machine.Channel())) {
      state.SkipWithError(store::LastErrorText.c_str());
      break;
    }
  }
  store::StoreDone();
  state.counters["bytes"] =
      static_cast<double>(std::filesystem::file_size(f.machine.Path("ours.gif")));
}

void WriteGiflib(benchmark::State& state) {
  Files& f = Shared();
  int error = 0;
  GifFileType* in = DGifOpenFileName(f.machine.Path("photo.gif").c_str(), &error);
  if (in == nullptr || DGifSlurp(in) != GIF_OK) std::abort();
  // This refers to memory owned by in, as does the colour map used below, so in may be closed only
  // after the loop.
  const SavedImage& image = in->SavedImages[0];
  const int w = image.ImageDesc.Width, h = image.ImageDesc.Height;
  const std::string out = f.machine.Path("giflib.gif");
  for (auto _ : state) {
    // With false an existing file is overwritten; every iteration after the first finds the file
    // of the one before.
    GifFileType* gif = EGifOpenFileName(out.c_str(), false, &error);
    if (gif == nullptr || EGifPutScreenDesc(gif, w, h, 8, 0, in->SColorMap) != GIF_OK ||
        EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_OK) {
      std::abort();
    }
    for (int y = 0; y < h; ++y) {
      // RasterBits holds one byte per pixel without padding, so row y starts at y * w: at a width
      // of 4000, row 2 starts at byte 8000.
      if (EGifPutLine(gif, image.RasterBits + static_cast<size_t>(y) * w, w) != GIF_OK)
        std::abort();
    }
    // Closing writes the end of the file, so it belongs to the timed work and must come before the
    // size is taken.
    EGifCloseFile(gif, &error);
  }
  DGifCloseFile(in, &error);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(out));
}

BENCHMARK(ReadOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadGiflib)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadStb)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteGiflib)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
