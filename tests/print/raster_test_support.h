// The printer raster as the tests expect it, computed pixel by pixel from
// its rules (independently of the engine's row-at-a-time tables), and a
// band sink that collects what the engine sends as dots; the colour
// DeskJets' planes likewise.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "print/raster_engine.h"
#include "process/colour_correction.h"
#include "process/image_store_fixture.h"
#include "store/image_desc.h"

namespace print_testing {

// One vector of 0/1 per dot row.
using Dots = std::vector<std::vector<uint8_t>>;

struct ReferenceSource {
  const process_testing::Image& image;
  int photometric;
  const std::array<store::Rgb, 256>& palette;
  int32_t firstColumn = 0, firstRow = 0, columns = -1, rows = -1;  // -1: all
};

// round(v x w / 100) with halves away from zero.
inline int RoundPercent(int v, int w) { return (v * w + 50) / 100; }

inline int Darkness(const store::Rgb& c) {
  return 255 - (RoundPercent(c.r, 30) + RoundPercent(c.g, 59) + RoundPercent(c.b, 11));
}

// Nearest source index of target k: floor when enlarging, ceil otherwise.
inline int64_t Nearest(int64_t k, int64_t source, int64_t target) {
  return target > source ? k * source / target : (k * source + target - 1) / target;
}

inline Dots ReferenceDots(const ReferenceSource& s, uint32_t width, uint32_t height) {
  static constexpr int kB[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const process_testing::Image& im = s.image;
  const int64_t columns = s.columns < 0 ? im.width : s.columns;
  const int64_t rows = s.rows < 0 ? im.height : s.rows;
  Dots dots(height, std::vector<uint8_t>(width, 0));
  for (uint32_t j = 0; j < height; ++j) {
    const int64_t y = s.firstRow + Nearest(j, rows, height);
    for (uint32_t k = 0; k < width; ++k) {
      const int64_t x = s.firstColumn + Nearest(k, columns, width);
      const uint8_t* p = &im.values[(static_cast<size_t>(y) * im.width + x) * im.samples];
      const int b = kB[j % 4][k % 4];
      int value = p[0], threshold = 16 * b + 15, maximum = 248;
      if (s.photometric == 3) {
        value = Darkness(s.palette[p[0]]);
      } else if (s.photometric == 2) {
        value = RoundPercent(255 - p[0], 30) + RoundPercent(255 - p[1], 59) +
                RoundPercent(255 - p[2], 11);
      } else if (im.bits == 1) {
        threshold = 0, maximum = 1;
      } else if (im.bits == 2) {
        threshold = b / 4, maximum = 3;
      } else if (im.bits == 4) {
        threshold = b, maximum = 15;
      }
      const bool dot = value >= maximum || threshold < value;
      dots[j][k] = (dot != (s.photometric == 1)) ? 1 : 0;
    }
  }
  return dots;
}

// The colour DeskJets' planes as their rules give them: the nearest pixel,
// the chrominance 336, the complemented gamma tables, the matrix 16 B + 8,
// and black where all three inks meet.
inline std::vector<Dots> ReferencePlanes(const process_testing::Image& image, bool palette,
                                         uint32_t w, uint32_t h, int planes) {
  static constexpr int kB[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const float gammas[2][3] = {{0.2394f, 0.3505f, 0.3855f}, {0.2394f, 0.3505f, 0.3505f}};
  std::array<process::ChannelTable, 3> tables;
  for (int c = 0; c < 3; ++c) {
    process::ChannelCorrection correction;
    correction.gamma = gammas[planes == 4][c];
    tables[c] = process::BuildChannelTable(correction);
  }
  const process::LumaTables luma = process::BuildLumaTables(7);
  std::vector<Dots> out(static_cast<size_t>(planes), Dots(h, std::vector<uint8_t>(w, 0)));
  for (uint32_t j = 0; j < h; ++j) {
    for (uint32_t k = 0; k < w; ++k) {
      const int64_t x = Nearest(k, image.width, w);
      const int64_t y = Nearest(j, image.height, h);
      const uint8_t* v = &image.values[(static_cast<size_t>(y) * image.width + x) * image.samples];
      store::Rgb c = palette ? store::Palette[v[0]] : store::Rgb{v[0], v[1], v[2]};
      process::ApplyChroma(c.r, c.g, c.b, 336, luma);
      const int t = 16 * kB[j % 4][k % 4] + 8;
      int ink[3] = {255 - tables[0][c.r] + t >= 256, 255 - tables[1][c.g] + t >= 256,
                    255 - tables[2][c.b] + t >= 256};
      if (planes == 4) {
        const int black = ink[0] & ink[1] & ink[2];
        out[0][j][k] = static_cast<uint8_t>(black);
        for (int i = 0; i < 3; ++i) out[1 + i][j][k] = static_cast<uint8_t>(ink[i] & !black);
      } else {
        for (int i = 0; i < 3; ++i) out[i][j][k] = static_cast<uint8_t>(ink[i]);
      }
    }
  }
  return out;
}

// The dots of packed rows, checking that the bits beyond the width are 0.
inline std::vector<uint8_t> RowDots(const uint8_t* row, uint32_t bytes, uint32_t width) {
  std::vector<uint8_t> dots(width);
  for (uint32_t k = 0; k < bytes * 8; ++k) {
    const uint8_t bit = (row[k / 8] >> (7 - k % 8)) & 1;
    if (k < width)
      dots[k] = bit;
    else
      EXPECT_EQ(bit, 0) << "padding bit " << k;
  }
  return dots;
}

struct BandCollector {
  Dots dots;
  int calls = 0;
  uint32_t bytesPerRow = 0, rowsUnit = 0, passes = 0;
  uint32_t width = 0;  // 0: every bit of the row is a dot

  print::BandSink Sink() {
    return [this](const uint8_t* band, uint32_t bytes, uint32_t unit, uint32_t passCount) {
      ++calls;
      bytesPerRow = bytes, rowsUnit = unit, passes = passCount;
      for (uint32_t r = 0; r < unit * passCount; ++r)
        dots.push_back(RowDots(band + size_t{r} * bytes, bytes, width ? width : bytes * 8));
      return true;
    };
  }
};

}  // namespace print_testing
