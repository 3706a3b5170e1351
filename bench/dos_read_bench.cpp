// A DOS read of a 100 MB host file in 16 KB blocks against plain read()
// calls of the same blocks. The last line gives the ratio of the two.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "machine/dos.h"
#include "machine/machine.h"

namespace {

// Times two ways of reading one generated file from start to end, and prints how much slower the
// emulated path is. TestDir makes the file on first use; BM_PlainRead reads it through the host's
// calls, BM_DosRead through a machine whose drive D: is mapped to the same directory. Both open,
// read to the end and close once per iteration and check the byte total. RatioReporter collects
// the two times as they are reported, and main divides them after the run.
constexpr size_t kFileBytes = 100u * 1024 * 1024;
constexpr uint32_t kBlockBytes = 16 * 1024;

// The test file, made once in a temporary directory and removed at exit.
const std::string& TestDir() {
  // The lambda runs once, on the first call, so later calls only return the stored path.
  static std::string dir = [] {
    char pattern[] = "/tmp/quoll-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    std::string d = pattern;
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
    int fd = open((d + "/big.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Only whole 1 MiB blocks are written, 100 of them here. kFileBytes must stay a multiple of
    // the block size, or the file would come out longer than the total both benchmarks compare
    // with.
    for (size_t done = 0; done < kFileBytes; done += block.size()) {
      if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) std::abort();
    }
    close(fd);
    std::atexit([] {
      unlink((TestDir() + "/big.bin").c_str());
      rmdir(TestDir().c_str());
    });
    return d;
  }();
  return dir;
}

void BM_PlainRead(benchmark::State& state) {
  std::string path = TestDir() + "/big.bin";
  std::vector<char> buffer(kBlockBytes);
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY);
    size_t total = 0;
    // Counts what read returns, not what was asked for, and stops at end of file (0) or on an
    // error (-1); an error therefore shows up as a wrong total.
    for (ssize_t n; (n = read(fd, buffer.data(), kBlockBytes)) > 0;)
      total += static_cast<size_t>(n);
    close(fd);
    if (total != kFileBytes) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

void BM_DosRead(benchmark::State& state) {
  machine::MachineConfig config;
  config.heapBytes = 1 << 20;
  config.drives['D'] = TestDir();
  config.mirrorStdout = false;
  machine::Machine m(config);
  std::vector<char> buffer(kBlockBytes);
  for (auto _ : state) {
    auto h = m.Dos().Open("D:\\BIG.BIN", machine::kOpenRead);
    size_t total = 0;
    for (;;) {
      auto r = m.Dos().Read(h.value, buffer.data(), kBlockBytes);
      // A failed read and the end of the file both end the loop; the total tells them apart
      // afterwards.
      if (!r.Ok() || r.value == 0) break;
      total += r.value;
    }
    m.Dos().Close(h.value);
    if (total != kFileBytes) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DosRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keeps each benchmark's time per iteration to print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Only measured runs are kept, not aggregates such as means. The accumulated time covers all
      // iterations: 2 s over 40 iterations is stored as 0.05 s.
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds_[run.benchmark_name()] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
  }
  double Ratio() const {
    double dos = Seconds("BM_DosRead"), plain = Seconds("BM_PlainRead");
    // Gives 0 when either benchmark did not run, for instance because of a filter, and main then
    // prints no ratio.
    return dos > 0 && plain > 0 ? dos / plain : 0;
  }

 private:
  double Seconds(const std::string& prefix) const {
    for (auto& [name, seconds] : seconds_) {
      // Compares only the beginning, because the library appends settings such as the minimum time
      // to the reported name.
      if (name.compare(0, prefix.size(), prefix) == 0) return seconds;
    }
    return 0;
  }
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (double ratio = reporter.Ratio(); ratio > 0) {
    std::printf("ratio DOS read / plain read: %.3f (goal <= 1.1)\n", ratio);
  }
  benchmark::Shutdown();
  return 0;
}
