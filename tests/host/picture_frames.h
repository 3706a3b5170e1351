// Small frames for the terminal picture tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/frame.h"

namespace host {

inline machine::Frame MakeFrame(int w, int h, double aspect, std::vector<uint32_t> pixels) {
  machine::Frame f;
  f.width = w;
  f.height = h;
  f.displayAspect = aspect;
  f.pixels = std::move(pixels);
  return f;
}

// Smooth ramps in red and green with a fast-changing blue: a different
// colour at nearly every pixel, far more than 256.
inline machine::Frame Pattern(int w, int h, double aspect) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t r = (x * 255) / std::max(w - 1, 1), g = (y * 255) / std::max(h - 1, 1);
      const uint32_t b = ((x * 7 + y * 13) * 11) & 0xFF;
      pixels.push_back((r << 16) | (g << 8) | b);
    }
  }
  return MakeFrame(w, h, aspect, pixels);
}

// A photo-like true-colour picture: smooth ramps and a slow wave, no two
// neighbours far apart.
inline machine::Frame SmoothColours(int w, int h, double aspect) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t r = (x * 255) / std::max(w - 1, 1), g = (y * 255) / std::max(h - 1, 1);
      const uint32_t b = static_cast<uint32_t>(128 + 100 * std::sin((x + 2 * y) / 40.0));
      pixels.push_back((r << 16) | (g << 8) | b);
    }
  }
  return MakeFrame(w, h, aspect, pixels);
}

// A VGA-like screen: 16 colours in bands and boxes, with one-pixel lines.
inline machine::Frame SixteenColours(int w, int h, double aspect) {
  static constexpr uint32_t kColours[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  std::vector<uint32_t> pixels;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int c = (x / 20 + y / 25) % 16;
      if (x % 40 == 7 || y % 50 == 13) c = 15;
      pixels.push_back(kColours[c]);
    }
  }
  return MakeFrame(w, h, aspect, pixels);
}

inline size_t Count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size()))
    ++n;
  return n;
}

}  // namespace host
