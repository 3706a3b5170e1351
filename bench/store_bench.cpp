// Streams rows of 12000 bytes through the image channel into the line store
// and reads them back: the heap path against a memcpy of the same bytes,
// the swap path (64 MB heap) against a plain file written and read in the
// same block size. The swap run reports the largest resident size it saw.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "store/channels.h"
#include "store/line_store.h"

namespace {

constexpr uint32_t kRow = 12000;

int64_t TotalBytes() {
  // QUOLL_BENCH_MB overrides the 2 GB default on a small machine.
  const char* mb = std::getenv("QUOLL_BENCH_MB");
  int64_t total = (mb ? std::atoll(mb) : 2047) * (int64_t{1} << 20);
  return total / kRow * kRow;
}

int64_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      int64_t kb = 0;
      status >> kb;
      return kb * 1024;
    }
  }
  return 0;
}

std::vector<uint8_t> SourceRow() {
  std::vector<uint8_t> row(kRow);
  for (uint32_t i = 0; i < kRow; ++i) row[i] = static_cast<uint8_t>(i * 31 + 7);
  return row;
}

struct BenchDir {
  std::filesystem::path path;
  BenchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quoll-bench-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~BenchDir() { std::filesystem::remove_all(path); }
};

void StreamThroughStore(benchmark::State& state, uint64_t heapBytes) {
  BenchDir dir;
  machine::MachineConfig config;
  config.heapBytes = heapBytes;
  config.drives['T'] = dir.path.string();
  config.environment["TEMP"] = "T:\\";
  config.currentHostDir = dir.path.string();
  config.mirrorStdout = false;
  machine::Machine pc(config);
  machine::MachineScope scope(pc);
  store::StoreStartup();
  store::ResetChannels();

  const int64_t total = TotalBytes();
  std::vector<uint8_t> row = SourceRow(), back(kRow);
  int64_t peak = 0;
  for (auto _ : state) {
    store::StoreInit();
    int handle = 0;
    store::AllocChannel(handle);
    store::PointChannelAtStore(handle);
    const store::ExchangeChannel& c = store::Channels[handle];
    uint32_t n = 0;
    int64_t rows = 0;
    for (int64_t done = 0; done < total; done += kRow) {
      c.ChannelWrite(row.data(), kRow, n);
      if (n != kRow) state.SkipWithError("short write");
      if (++rows % 4096 == 0) peak = std::max(peak, ResidentBytes());
    }
    c.ChannelSeek(0);
    for (int64_t done = 0; done < total; done += kRow) {
      c.ChannelRead(back.data(), kRow, n);
      benchmark::DoNotOptimize(back.data());
    }
    if (std::memcmp(back.data(), row.data(), kRow) != 0) state.SkipWithError("wrong bytes");
    peak = std::max(peak, ResidentBytes());
    store::FreeChannel(handle);
    store::StoreDone();
  }
  state.SetBytesProcessed(state.iterations() * total * 2);
  state.counters["peak_rss_MB"] = static_cast<double>(peak) / (1 << 20);
}

void BM_StoreHeapPath(benchmark::State& state) {
  StreamThroughStore(state, static_cast<uint64_t>(TotalBytes()) + (64ull << 20));
}

void BM_MemcpyBaseline(benchmark::State& state) {
  const int64_t total = TotalBytes();
  std::vector<uint8_t> row = SourceRow(), back(kRow);
  // Allocated and touched once, so that the copies below meet no page
  // faults: the store's pages come back from the heap warm as well.
  std::unique_ptr<uint8_t[]> block(new uint8_t[static_cast<size_t>(total)]);
  std::memset(block.get(), 0, static_cast<size_t>(total));
  for (auto _ : state) {
    for (int64_t done = 0; done < total; done += kRow)
      std::memcpy(block.get() + done, row.data(), kRow);
    for (int64_t done = 0; done < total; done += kRow) {
      std::memcpy(back.data(), block.get() + done, kRow);
      benchmark::DoNotOptimize(back.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * total * 2);
}

// The same copies into memory obtained fresh for each pass, as the store
// obtains its pages fresh for each image.
void BM_MemcpyFreshBaseline(benchmark::State& state) {
  const int64_t total = TotalBytes();
  std::vector<uint8_t> row = SourceRow(), back(kRow);
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[static_cast<size_t>(total)]);
    for (int64_t done = 0; done < total; done += kRow)
      std::memcpy(block.get() + done, row.data(), kRow);
    for (int64_t done = 0; done < total; done += kRow) {
      std::memcpy(back.data(), block.get() + done, kRow);
      benchmark::DoNotOptimize(back.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * total * 2);
}

void BM_StoreSwapPath(benchmark::State& state) { StreamThroughStore(state, 64ull << 20); }

void BM_PlainFileBaseline(benchmark::State& state) {
  BenchDir dir;
  const int64_t total = TotalBytes();
  std::vector<uint8_t> row = SourceRow(), back(kRow);
  std::string path = (dir.path / "plain.tmp").string();
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    for (int64_t done = 0; done < total; done += kRow) {
      if (write(fd, row.data(), kRow) != static_cast<ssize_t>(kRow))
        state.SkipWithError("short write");
    }
    lseek(fd, 0, SEEK_SET);
    for (int64_t done = 0; done < total; done += kRow) {
      if (read(fd, back.data(), kRow) != static_cast<ssize_t>(kRow))
        state.SkipWithError("short read");
      benchmark::DoNotOptimize(back.data());
    }
    close(fd);
    unlink(path.c_str());
  }
  state.SetBytesProcessed(state.iterations() * total * 2);
}

// The swap pair first, so that the heap path's memory does not hide the
// swap path's resident size.
BENCHMARK(BM_StoreSwapPath)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainFileBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StoreHeapPath)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_MemcpyFreshBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
