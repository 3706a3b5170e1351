// The 4000 x 3000 RGB image the printing benchmarks print, put into the
// store as the current image; with QUOLL_PRINT_PPM set its pixels are also
// written there for the peers.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "process/image_rows.h"
#include "store/image_desc.h"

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

}  // namespace bench
