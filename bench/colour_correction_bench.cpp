// The colour correction made part of a 4000 x 3000 RGB image in the line
// store, beside the yardstick of the in-place commands measured in the same
// run: the same bytes read from the store and written back. The ratio of
// the two times is what counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "process/colour_correction.h"
#include "process/colour_correction_apply.h"
#include "process/image_rows.h"
#include "store/image_desc.h"
#include "store/line_store.h"
#include "store_machine.h"

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;
constexpr int64_t kBytes = int64_t{kWidth} * kHeight * 3;

struct Photo {
  bench::StoreMachine machine{"correction"};
  store::ImageDescRecord desc;

  Photo() {
    machine.Start(1ull << 30);
    store::StoreInit();
    desc.Width = kWidth;
    desc.Height = kHeight;
    desc.BitsPerSample = 8;
    desc.SamplesPerPixel = 3;
    desc.Photometric = 2;
    desc.BytesPerRow = kWidth * 3;
    std::vector<uint8_t> row(static_cast<size_t>(desc.BytesPerRow));
    uint32_t noise = 7;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (size_t i = 0; i < row.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        row[i] = static_cast<uint8_t>((i / 3 + y) / 24 + (noise >> 27));
      }
      if (!process::WriteImageBytes(int64_t{y} * desc.BytesPerRow, row.data(),
                                    static_cast<uint32_t>(row.size())))
        std::abort();
    }
    store::ImageDesc = desc;
    store::ImageStart = 0;
    store::ImageEnd = static_cast<int32_t>(kBytes);
  }
};

Photo& Shared() {
  static Photo photo;
  return photo;
}

void CopyThroughStore() {
  std::vector<uint8_t> buffer(1 << 20);
  for (int64_t at = 0; at < kBytes; at += static_cast<int64_t>(buffer.size())) {
    const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(buffer.size(), kBytes - at));
    if (!process::ReadImageBytes(at, buffer.data(), n) ||
        !process::WriteImageBytes(at, buffer.data(), n))
      std::abort();
  }
}

void StoreCopy(benchmark::State& state) {
  Shared();
  for (auto _ : state) CopyThroughStore();
  state.SetBytesProcessed(state.iterations() * kBytes);
}

// A correction as the dialog leaves it on all channels: brightness and
// contrast (state.range(0) = 0), a gamma besides (1), and a chrominance
// too (2); or (3) a different gamma on each channel, so that no two tables
// are alike.
void SetUpCorrection(int64_t kind) {
  process::ResetCorrection();
  process::CorrectionState.channelChosen = true;
  process::AdjustBrightness(+1);
  process::AdjustContrast(+1);
  if (kind == 1 || kind == 2) process::AdjustGamma(+1);
  if (kind == 2) process::AdjustChroma(+1);
  if (kind == 3) {
    for (uint8_t mask : {1, 4}) {
      process::CorrectionState.mask = mask;
      process::AdjustGamma(mask == 1 ? +1 : -1);
    }
    process::CorrectionState.mask = 7;
    process::BuildAllTables();
  }
}

void ApplyCorrection(benchmark::State& state) {
  Photo& photo = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    store::ImageDesc = photo.desc;
    SetUpCorrection(state.range(0));
    state.ResumeTiming();
    if (!process::ApplyCorrectionToImage()) {
      state.SkipWithError("the correction failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

}  // namespace

BENCHMARK(StoreCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ApplyCorrection)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
