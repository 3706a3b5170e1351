// Drawing a 4000 x 3000 24-bit image from the line store on a VESA board:
// the whole-image view and a 1:1 view, on 1024 x 768 x 24 and on
// 1024 x 768 x 8 (dithered to the colour cube). Each drawing is set against
// two baselines measured in the same run: reading the source rows the view
// needs from the store (counter x_read; goal <= 2 for the whole image) and
// a memcpy of the destination frame's bytes (counter x_memcpy); the reads
// are timed beside every drawing, and each counter is the ratio of the two
// minima. BM_RowPipeline reads the rows through the channel and stretches
// and converts them (one pass through a column map when the width changes)
// without writing the screen; the drawing itself takes rows that lie in the
// store's memory in place and converts them straight into video memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "display/adapters.h"
#include "display/detect.h"
#include "display/graphics.h"
#include "display/render_convert.h"
#include "display/render_image.h"
#include "display/render_view.h"
#include "display/screen_state.h"
#include "display/vesa.h"
#include "machine/machine.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/line_store.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// One machine with the image in its store, for the whole run.
class Bench {
 public:
  static Bench& Get() {
    static Bench bench;
    return bench;
  }

  // Enters 1024 x 768 at the given depth for the 24-bit image.
  bool Enter(int depth) {
    if (depth_ == depth) return true;
    if (depth_ != 0) display::LeaveGraphics();
    const display::AdapterDef& def = display::CurrentAdapter.def;
    for (int i = 0; i < def.modeCount; ++i) {
      const display::VideoMode& m = def.modeTable[i];
      if (m.width == 1024 && m.height == 768 && m.Depth() == depth) {
        display::CurrentMode = m;
        if (!display::EnterGraphics(24)) return false;
        depth_ = depth;
        return true;
      }
    }
    return false;
  }

 private:
  Bench() {
    char pattern[] = "/tmp/quoll-render-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    dir_ = pattern;
    machine::MachineConfig config;
    config.adapter = display::kVesaAdapter;
    config.heapBytes = 512ull << 20;
    config.drives['T'] = dir_;
    config.currentHostDir = dir_;
    config.environment["TEMP"] = "T:\\";
    config.mirrorStdout = false;
    pc_ = std::make_unique<machine::Machine>(config);
    scope_ = std::make_unique<machine::MachineScope>(*pc_);
    store::KeyboardStartup();
    display::DetectAdapter(false);

    store::StoreStartup();
    store::StoreInit();
    int handle = 0;
    if (!store::AllocChannel(handle)) std::abort();
    store::PointChannelAtStore(handle);
    store::ImageChannel = handle;
    store::ImageDesc.Width = kWidth;
    store::ImageDesc.Height = kHeight;
    store::ImageDesc.SamplesPerPixel = 3;
    store::ImageDesc.BitsPerSample = 8;
    store::ImageDesc.BytesPerRow = 3 * kWidth;
    store::ImageStart = store::StorePos();
    std::vector<uint8_t> row(3 * kWidth);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        row[3 * x] = static_cast<uint8_t>(x * 255 / kWidth);
        row[3 * x + 1] = static_cast<uint8_t>(y * 255 / kHeight);
        row[3 * x + 2] = static_cast<uint8_t>((x ^ y) & 255);
      }
      uint32_t written = 0;
      store::StoreWrite(row.data(), static_cast<uint32_t>(row.size()), written);
      if (written != row.size()) std::abort();
    }
    store::ImageEnd = store::StorePos();
  }

  std::string dir_;
  std::unique_ptr<machine::Machine> pc_;
  std::unique_ptr<machine::MachineScope> scope_;
  int depth_ = 0;
};

display::ImageView MakeView(bool whole) {
  display::ImageView view;
  display::WholeImageView(view);
  display::FitDestination(view);
  if (!whole) {
    display::ZoomInView(view, 1);  // 1:1 around the centre
    display::FitDestination(view);
  }
  return view;
}

// The store reads the view needs: one row per screen row, as the row
// pairing picks them, each of the view's width.
void ReadSourceRows(const display::ImageView& view, std::vector<uint8_t>& buffer) {
  const store::ExchangeChannel& channel = store::Channels[store::ImageChannel];
  const uint32_t bytes = static_cast<uint32_t>(3 * view.SourceWidth);
  for (int k = 0; k < view.DestHeight; ++k) {
    const int64_t row =
        view.SourceTop +
        (static_cast<int64_t>(k) * view.SourceHeight + view.DestHeight - 1) / view.DestHeight;
    channel.ChannelSeek(
        static_cast<int32_t>(store::ImageStart + row * 3 * kWidth + 3 * int64_t{view.SourceLeft}));
    uint32_t got = 0;
    channel.ChannelRead(buffer.data(), bytes, got);
  }
  store::StoreSeek(store::ImageEnd);
}

template <typename F>
double Seconds(F f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

template <typename F>
double BestSeconds(int repetitions, F f) {
  double best = 1e30;
  for (int i = 0; i < repetitions; ++i) best = std::min(best, Seconds(f));
  return best;
}

void BM_DrawImageView(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const bool whole = state.range(1) != 0;
  Bench& bench = Bench::Get();
  if (!bench.Enter(depth)) {
    state.SkipWithError("mode not available");
    return;
  }
  const display::ImageView view = MakeView(whole);
  std::vector<uint8_t> rowBuffer(3 * kWidth);
  const size_t frameBytes = size_t{1024} * 768 * (depth == 24 ? 3 : 1);
  std::vector<uint8_t> from(frameBytes, 1), to(frameBytes);
  const double copySeconds = BestSeconds(20, [&] {
    std::memcpy(to.data(), from.data(), frameBytes);
    benchmark::DoNotOptimize(to.data());
  });

  // The reads are timed beside every drawing, so that both minima see the
  // same load on the machine.
  double drawSeconds = 1e30, readSeconds = 1e30;
  for (auto _ : state) {
    drawSeconds = std::min(drawSeconds, Seconds([&] { display::DrawImageView(view, false); }));
    state.PauseTiming();
    readSeconds = std::min(readSeconds, Seconds([&] { ReadSourceRows(view, rowBuffer); }));
    state.ResumeTiming();
  }
  state.counters["x_read"] = drawSeconds / readSeconds;
  state.counters["x_memcpy"] = drawSeconds / copySeconds;
  state.SetLabel(std::string(whole ? "whole image" : "1:1") + " on 1024x768x" +
                 std::to_string(depth));
}

void BM_RowPipeline(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const bool whole = state.range(1) != 0;
  Bench& bench = Bench::Get();
  if (!bench.Enter(depth)) {
    state.SkipWithError("mode not available");
    return;
  }
  const display::ImageView view = MakeView(whole);
  std::vector<uint8_t> source(3 * kWidth), out(3 * kWidth + 8), scratch(3 * kWidth + 8);
  const display::RowConversion how{
      24, depth, display::CurrentMode.blueFirst,
      reinterpret_cast<const uint8_t*>(display::Screen.conversionPalette.data())};
  const display::RgbColumnMap columns(view.SourceWidth, view.DestWidth, how);
  const bool mapped = view.SourceWidth != view.DestWidth;
  const store::ExchangeChannel& channel = store::Channels[store::ImageChannel];
  double pipelineSeconds = 1e30, readSeconds = 1e30;
  for (auto _ : state) {
    state.PauseTiming();
    readSeconds = std::min(readSeconds, Seconds([&] { ReadSourceRows(view, source); }));
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < view.DestHeight; ++k) {
      const int64_t row =
          view.SourceTop +
          (static_cast<int64_t>(k) * view.SourceHeight + view.DestHeight - 1) / view.DestHeight;
      channel.ChannelSeek(static_cast<int32_t>(store::ImageStart + row * 3 * kWidth +
                                               3 * int64_t{view.SourceLeft}));
      uint32_t got = 0;
      channel.ChannelRead(source.data(), static_cast<uint32_t>(3 * view.SourceWidth), got);
      const display::ConvertedRow converted =
          mapped ? display::ConvertMappedRgbRow(
                       how, view.DestX, view.DestY + k, view.DestWidth,
                       {source.data(), static_cast<uint32_t>(3 * view.SourceWidth)}, columns,
                       out.data(), scratch.data())
                 : display::ConvertImageRow(how, view.DestX, view.DestY + k, view.DestWidth,
                                            source.data(), out.data());
      benchmark::DoNotOptimize(converted.data);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    pipelineSeconds = std::min(pipelineSeconds, took.count());
  }
  store::StoreSeek(store::ImageEnd);
  state.counters["x_read"] = pipelineSeconds / readSeconds;
  state.SetLabel(std::string(whole ? "whole image" : "1:1") + " rows for 1024x768x" +
                 std::to_string(depth));
}

BENCHMARK(BM_RowPipeline)
    ->Args({24, 1})
    ->Args({8, 1})
    ->Args({24, 0})
    ->Args({8, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_DrawImageView)
    ->Args({24, 1})
    ->Args({8, 1})
    ->Args({24, 0})
    ->Args({8, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
