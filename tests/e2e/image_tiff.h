// A test image as an uncompressed TIFF at 300 dpi (RGB when it has three
// samples, else black is zero), written for the real program to load.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "formats/tiff_test_support.h"
#include "process/image_store_fixture.h"

namespace e2e {

inline void WriteImageTiff(const std::filesystem::path& file, const process_testing::Image& image) {
  std::vector<uint8_t> data;
  for (int32_t y = 0; y < image.height; ++y) {
    const auto row = process_testing::PackRow(image, y);
    data.insert(data.end(), row.begin(), row.end());
  }
  tiff_testing::TiffBuilder b;
  b.Image(image.width, image.height, image.bits, image.samples, image.samples == 3 ? 2 : 1, data);
  b.Rational(282, 300, 1).Rational(283, 300, 1);
  const std::vector<uint8_t> bytes = b.Build();
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace e2e
