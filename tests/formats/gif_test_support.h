// What the GIF tests share: a builder of small GIF files around data coded
// by the GIF LZW encoder, a peer command's output, and the store's rows
// unpacked to one colour index a pixel.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/lzw.h"
#include "store/image_desc.h"

namespace gif_testing {

struct GifSpec {
  std::string signature = "GIF89a";
  int width = 0, height = 0;
  int screenWidth = -1, screenHeight = -1;  // -1: the image's size
  int left = 0, top = 0;
  std::vector<uint8_t> globalTable;  // RGB triples; empty: none
  std::vector<uint8_t> localTable;
  bool interlaced = false;
  uint8_t minimumCodeSize = 8;
  std::vector<uint8_t> blocksBeforeImage;  // raw extension blocks
  std::vector<uint8_t> pixels;             // width x height indices, in display order
};

inline uint8_t TableSizeCode(size_t bytes) {
  uint8_t s = 0;
  while ((6u << s) < bytes) ++s;
  return s;
}

// The file; an interlaced image has its rows coded in pass order.
inline std::vector<uint8_t> BuildGif(const GifSpec& g) {
  std::vector<uint8_t> f(g.signature.begin(), g.signature.end());
  auto word = [&f](int v) {
    f.push_back(static_cast<uint8_t>(v & 255));
    f.push_back(static_cast<uint8_t>(v >> 8 & 255));
  };
  word(g.screenWidth < 0 ? g.width : g.screenWidth);
  word(g.screenHeight < 0 ? g.height : g.screenHeight);
  const bool global = !g.globalTable.empty();
  f.push_back(global ? static_cast<uint8_t>(0xF0 | TableSizeCode(g.globalTable.size())) : 0);
  f.push_back(0);
  f.push_back(0);
  f.insert(f.end(), g.globalTable.begin(), g.globalTable.end());
  f.insert(f.end(), g.blocksBeforeImage.begin(), g.blocksBeforeImage.end());
  f.push_back(0x2C);
  word(g.left);
  word(g.top);
  word(g.width);
  word(g.height);
  uint8_t flags = g.interlaced ? 0x40 : 0;
  if (!g.localTable.empty())
    flags |= static_cast<uint8_t>(0x80 | TableSizeCode(g.localTable.size()));
  f.push_back(flags);
  f.insert(f.end(), g.localTable.begin(), g.localTable.end());
  f.push_back(g.minimumCodeSize);
  std::vector<int> order;
  if (g.interlaced) {
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
      for (int y = start; y < g.height; y += step) order.push_back(y);
  } else {
    for (int y = 0; y < g.height; ++y) order.push_back(y);
  }
  formats::GifLzwEncode(
      g.minimumCodeSize, g.width, g.height,
      [&](int32_t row, uint8_t* px) {
        const size_t at = static_cast<size_t>(order[static_cast<size_t>(row)]) * g.width;
        std::copy_n(g.pixels.begin() + static_cast<ptrdiff_t>(at), g.width, px);
        return true;
      },
      [&f](const uint8_t* b, uint32_t n) {
        f.insert(f.end(), b, b + n);
        return true;
      });
  f.push_back(0x3B);
  return f;
}

// An extension block with one data sub-block.
inline std::vector<uint8_t> Extension(uint8_t label, const std::string& data) {
  std::vector<uint8_t> b = {0x21, label, static_cast<uint8_t>(data.size())};
  b.insert(b.end(), data.begin(), data.end());
  b.push_back(0);
  return b;
}

// What a command writes to its standard output; empty when it fails.
inline std::vector<uint8_t> RunForBytes(const std::string& command) {
  std::vector<uint8_t> out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.insert(out.end(), buffer, buffer + n);
  if (pclose(p) != 0) out.clear();
  return out;
}

// Packed store rows (1, 2, 4 or 8 bits a pixel, top bits first) as one
// index a pixel.
inline std::vector<uint8_t> UnpackRows(const std::vector<uint8_t>& bytes, int width, int height,
                                       int bits, int bytesPerRow) {
  std::vector<uint8_t> px;
  px.reserve(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y) * bytesPerRow + static_cast<size_t>(x * bits / 8);
      if (at >= bytes.size()) return px;
      const int shift = 8 - bits - (x * bits) % 8;
      px.push_back(static_cast<uint8_t>(bytes[at] >> shift & ((1 << bits) - 1)));
    }
  }
  return px;
}

}  // namespace gif_testing
