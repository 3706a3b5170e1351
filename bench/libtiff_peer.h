// The peer the TIFF benchmarks compare with: libtiff decoding every strip of
// a file into memory, as a viewer built on it would.
#pragma once

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

inline void LibtiffDecodeStrips(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  std::vector<uint8_t> image(static_cast<size_t>(TIFFStripSize(t)) * TIFFNumberOfStrips(t));
  for (tstrip_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
    TIFFReadEncodedStrip(t, s, image.data() + static_cast<size_t>(s) * TIFFStripSize(t), -1);
  }
  benchmark::DoNotOptimize(image.data());
  TIFFClose(t);
}

}  // namespace bench
