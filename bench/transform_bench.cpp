// The geometric commands and the filters on a 4000 x 3000 RGB image in the
// line store, and a memcpy of the same bytes as the yardstick of the in-place ones. The
// pixels are written as a PPM (QUOLL_TRANSFORM_PPM) so that
// bench/transform_peers.sh can time Pillow and libvips on the very same
// pixels in the same run and print the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "process/convert.h"
#include "process/filters.h"
#include "process/image_rows.h"
#include "process/mirror.h"
#include "process/rotate.h"
#include "process/scale.h"
#include "store/image_desc.h"
#include "store/line_store.h"
#include "store_machine.h"

namespace {

// Every benchmark here works on these dimensions: at three bytes a pixel they make 36,000,000
// bytes, which still fits the int32_t offsets used for the image's end.
constexpr int32_t kWidth = 4000, kHeight = 3000;

// A slanting gradient, of a different slope in each channel, plus noise from a generator that
// starts at 1, so that each run gets the same bytes.
std::vector<uint8_t> Pixels() {
  std::vector<uint8_t> px(static_cast<size_t>(kWidth) * kHeight * 3);
  uint32_t noise = 1;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c) {
        // Unsigned arithmetic wraps by definition. The top four bits are used below, a value from
        // 0 to 15: the first step gives 1103527590, whose top bits are 4, so the first byte is 4.
        // The gradient passes 255 further on and wraps in the cast.
        noise = noise * 1103515245u + 12345u;
        px[(static_cast<size_t>(y) * kWidth + x) * 3 + c] =
            static_cast<uint8_t>((x * (c + 1) + y * 2) / 16 + (noise >> 28));
      }
  return px;
}

struct Image {
  bench::StoreMachine machine{"transform"};
  store::ImageDescRecord desc;
  int32_t end = 0;
  // Filled before the constructor's body runs, which writes these bytes to the PPM and to the
  // store. Memcpy reads them later, so they must stay unchanged.
  std::vector<uint8_t> pixels = Pixels();

  Image() {
    if (const char* ppm = std::getenv("QUOLL_TRANSFORM_PPM")) {
      std::ofstream f(ppm, std::ios::binary);
      f << "P6\n" << kWidth << " " << kHeight << "\n255\n";
      f.write(reinterpret_cast<const char*>(pixels.data()),
              static_cast<std::streamsize>(pixels.size()));
    }
    machine.Start(2ull << 30);
    store::StoreInit();
    // The description is kept in this member and not only in store::ImageDesc, since the commands
    // are handed the global one and Reset needs an untouched copy.
    desc.Width = kWidth;
    desc.Height = kHeight;
    desc.BitsPerSample = 8;
    desc.SamplesPerPixel = 3;
    desc.Photometric = 2;
    desc.BytesPerRow = kWidth * 3;
    store::ImageStart = 0;
    if (!process::WriteImageBytes(0, pixels.data(), static_cast<uint32_t>(pixels.size())))
      std::abort();
    end = static_cast<int32_t>(pixels.size());
  }

  // The original image as the current one, the store cut back to it.
  void Reset() {
    // Only the description, the bounds and the store's length are put back. No pixels are written
    // again, so bytes that a command changed below end carry over into the next iteration.
    store::ImageDesc = desc;
    store::ImageStart = 0;
    store::ImageEnd = end;
    store::StoreTruncate(end);
    store::StoreSeek(end);
  }
};

Image& Shared() {
  // Built at the first call, which Run and Memcpy make ahead of their timed loops, so the set-up
  // is not measured.
  static Image image;
  return image;
}

template <typename Op>
void Run(benchmark::State& state, Op op) {
  Image& image = Shared();
  for (auto _ : state) {
    // Reset is kept out of the measured time.
    state.PauseTiming();
    image.Reset();
    state.ResumeTiming();
    if (!op()) {
      state.SkipWithError("the command failed");
      // SkipWithError does not leave the loop by itself.
      break;
    }
    benchmark::DoNotOptimize(store::ImageEnd);
  }
  // Counts the source bytes for every command, also where the result is smaller, as with the 1000
  // x 750 output of Resample and Scale.
  state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 3);
}

void Rotate90(benchmark::State& s) {
  Run(s, [] { return process::RotateImage(1, store::ImageDesc); });
}
void Rotate270(benchmark::State& s) {
  Run(s, [] { return process::RotateImage(3, store::ImageDesc); });
}
void Rotate180(benchmark::State& s) {
  Run(s, [] { return process::Rotate180(store::ImageDesc); });
}
void Mirror(benchmark::State& s) {
  Run(s, [] { return process::MirrorRows(store::ImageDesc); });
}
void Flip(benchmark::State& s) {
  Run(s, [] { return process::FlipRows(store::ImageDesc); });
}
void Resample(benchmark::State& s) {
  Run(s, [] { return process::ResampleImage(store::ImageDesc, 1000, 750); });
}
void Scale(benchmark::State& s) {
  Run(s, [] { return process::ScaleImage(store::ImageDesc, 1000, 750); });
}

// Takes a plain function pointer, so the lambdas passed in cannot capture. The bounds are read
// from the globals at each call, after Reset has set them.
bool Filtered(bool (*filter)(process::FilterImage&)) {
  process::FilterImage image{0, store::ImageStart, store::ImageEnd, kWidth, kHeight, kWidth * 3, 8,
                             3};
  image.channel = Shared().machine.Channel();
  return filter(image);
}
void Sharpen(benchmark::State& s) {
  Run(s, [] {
    return Filtered([](process::FilterImage& f) {
      return process::ConvolveFilter(f, process::kFilterKernels[0]);
    });
  });
}
void Mean5(benchmark::State& s) {
  Run(s,
      [] { return Filtered([](process::FilterImage& f) { return process::MeanFilter(f, 5); }); });
}

void Invert(benchmark::State& s) {
  Run(s, [] { return process::InvertImage(store::ImageDesc); });
}
void ToGrey(benchmark::State& s) {
  Run(s, [] { return process::ColourToGrey(store::ImageDesc); });
}

// The image's bytes read from the store and written back behind it, as
// the in-place commands move them.
void StoreCopy(benchmark::State& s) {
  std::vector<uint8_t> buffer(1 << 20);
  Run(s, [&] {
    const int64_t size = int64_t{kWidth} * kHeight * 3;
    for (int64_t at = 0; at < size; at += static_cast<int64_t>(buffer.size())) {
      // The last piece is shorter: 34 full pieces of 1,048,576 bytes leave 348,416.
      const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(buffer.size(), size - at));
      if (!process::ReadImageBytes(at, buffer.data(), n) ||
          !process::WriteImageBytes(at, buffer.data(), n))
        return false;
    }
    return true;
  });
}

void Memcpy(benchmark::State& state) {
  const std::vector<uint8_t>& from = Shared().pixels;
  // Filling the target with ones touches its memory before the timing starts.
  std::vector<uint8_t> to(from.size(), 1);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(from.size()));
}

}  // namespace

// UseRealTime goes by wall-clock time instead of the main thread's CPU time, so waiting and work
// on other threads would count too.
BENCHMARK(Rotate90)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Rotate270)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Rotate180)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Mirror)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Flip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Resample)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Scale)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Sharpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Mean5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Invert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ToGrey)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoreCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
