// What the PCX and BMP tests share: host files as bytes and the store's
// rows of the current image as indices or as RGB pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "store/image_desc.h"

namespace pcx_bmp_testing {

inline std::vector<uint8_t> ReadHost(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteHost(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Pixel x of a row of single samples of `bits` bits, from the top bit down.
inline uint8_t Sample(const uint8_t* row, int x, int bits) {
  const int bit = x * bits;
  return static_cast<uint8_t>((row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1));
}

// One byte per pixel: the value of each pixel of a single-sample image.
inline std::vector<uint8_t> Indices(const std::vector<uint8_t>& rows) {
  const auto& d = store::ImageDesc;
  std::vector<uint8_t> out;
  for (int y = 0; y < d.Height; ++y)
    for (int x = 0; x < d.Width; ++x)
      out.push_back(
          Sample(rows.data() + static_cast<size_t>(y) * d.BytesPerRow, x, d.BitsPerSample));
  return out;
}

// R, G, B per pixel: RGB rows as they are, the others through Palette.
inline std::vector<uint8_t> ExpandToRgb(const std::vector<uint8_t>& rows) {
  const auto& d = store::ImageDesc;
  if (d.SamplesPerPixel == 3) return rows;
  std::vector<uint8_t> out;
  for (uint8_t i : Indices(rows)) {
    const store::Rgb& c = store::Palette[i];
    out.insert(out.end(), {c.r, c.g, c.b});
  }
  return out;
}

}  // namespace pcx_bmp_testing
