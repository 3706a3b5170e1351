// The 4000 x 3000 RGB image the printing benchmarks print, put into the
// store as the current image (with QUOLL_PRINT_PPM set its pixels are also
// written there for the peers), the job that places it across A4, and the
// timed loop that prints it into a print file.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "print/print_output.h"
#include "process/image_rows.h"
#include "store/channels.h"
#include "store/image_desc.h"
#include "store_machine.h"

namespace bench {

constexpr int kPrintWidth = 4000, kPrintHeight = 3000;

inline void StorePrintImage() {
  constexpr int kW = kPrintWidth, kH = kPrintHeight;
  store::ImageDescRecord& d = store::ImageDesc;
  d = store::ImageDescRecord{};
  d.Width = kW, d.Height = kH, d.BitsPerSample = 8, d.SamplesPerPixel = 3, d.Photometric = 2;
  d.BytesPerRow = kW * 3;
  store::ImageStart = 0;
  std::vector<uint8_t> row(kW * 3);
  std::ofstream ppm;
  if (const char* path = std::getenv("QUOLL_PRINT_PPM"))
    ppm.open(path, std::ios::binary), ppm << "P6\n" << kW << " " << kH << "\n255\n";
  for (int y = 0; y < kH; ++y) {
    for (int i = 0; i < kW * 3; ++i) row[i] = static_cast<uint8_t>(i * 7 + y * 3 + (i * y >> 9));
    process::WriteImageBytes(int64_t{y} * kW * 3, row.data(), kW * 3);
    if (ppm) ppm.write(reinterpret_cast<const char*>(row.data()), kW * 3);
  }
  store::ImageEnd = kW * kH * 3;
}

// A job printing the image 210 x 157.5 mm, the width of A4, with its top
// edge 227.25 mm above the bottom, into `output`.
template <typename Job>
Job A4Job(const char* output) {
  Job job;
  job.output = output;
  job.widthMm = 210, job.heightMm = 157.5, job.xMm = 0, job.yMm = 227.25;
  return job;
}

// Times `print` of the image on a machine of its own (named `machineName`)
// with no pre- or post-print file, the channel at the image's first row
// each time; bytes_out is the size of `outputFile` in its T: folder.
template <typename Print>
void TimePrints(benchmark::State& state, const char* machineName, const char* outputFile,
                Print print) {
  store::ResetChannels();  // each repetition starts a machine of its own
  StoreMachine machine{machineName};
  machine.Start(256ull << 20);
  store::ImageChannel = machine.Channel();
  StorePrintImage();
  print::PrePrintName.clear();
  print::PostPrintName.clear();
  for (auto _ : state) {
    store::Channels[store::ImageChannel].ChannelSeek(store::ImageStart);
    if (!print()) state.SkipWithError("the print failed");
  }
  state.counters["bytes_out"] =
      static_cast<double>(std::filesystem::file_size(machine.Path(outputFile)));
}

}  // namespace bench
