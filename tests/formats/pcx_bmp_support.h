// What the PCX and BMP tests share: host files as bytes and the store's
// rows of the current image as indices or as RGB pixels.
#pragma once

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/bmp_reader.h"
#include "formats/pcx_reader.h"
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

// Both passes of the reader the name's extension (".PCX" or another) asks
// for; false with LastErrorText.
inline bool ReadImageFile(const std::string& dosName, int channel) {
  std::string upper = dosName;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.ends_with(".PCX")) {
    return formats::ReadPcxHeader(dosName) && formats::ReadPcxImage(dosName, channel);
  }
  return formats::ReadBmpHeader(dosName) && formats::ReadBmpImage(dosName, channel);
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
