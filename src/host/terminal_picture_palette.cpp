#include "host/terminal_picture_palette.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace host {

namespace {

int Bin(uint32_t rgb) {
  return static_cast<int>(((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x03E0) | ((rgb >> 3) & 0x001F));
}

int Channel(int bin, int c) { return (bin >> (10 - 5 * c)) & 31; }

struct BinCount {
  int bin;
  uint64_t count;
};

// A box of the colour space: a range of the bins, all of one box, in
// `bins`.
struct Box {
  size_t first, last;  // last excluded
  uint64_t count;
  int widest;  // the channel with the largest range
  int range;   // and that range, in bins
};

Box Measure(const std::vector<BinCount>& bins, size_t first, size_t last) {
  Box box{first, last, 0, 0, -1};
  int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
  for (size_t i = first; i < last; ++i) {
    box.count += bins[i].count;
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], Channel(bins[i].bin, c));
      hi[c] = std::max(hi[c], Channel(bins[i].bin, c));
    }
  }
  for (int c = 0; c < 3; ++c) {
    if (hi[c] - lo[c] > box.range) {
      box.range = hi[c] - lo[c];
      box.widest = c;
    }
  }
  return box;
}

constexpr std::array<std::array<int, 8>, 8> kBayer = {{{0, 32, 8, 40, 2, 34, 10, 42},
                                                       {48, 16, 56, 24, 50, 18, 58, 26},
                                                       {12, 44, 4, 36, 14, 46, 6, 38},
                                                       {60, 28, 52, 20, 62, 30, 54, 22},
                                                       {3, 35, 11, 43, 1, 33, 9, 41},
                                                       {51, 19, 59, 27, 49, 17, 57, 25},
                                                       {15, 47, 7, 39, 13, 45, 5, 37},
                                                       {63, 31, 55, 23, 61, 29, 53, 21}}};

// How far the dither moves a channel, in all: the usual distance from a
// palette colour to its nearest neighbour (the median, in the channel
// furthest off), so that dithered pixels reach the colours round theirs. A
// palette crowded round a photo's colours dithers finely, which keeps runs
// of equal sixels long; one spread thin over many colours dithers widely.
int DitherSpread(const std::vector<uint32_t>& colours) {
  if (colours.size() < 2) return 0;
  std::vector<int> gaps;
  for (size_t i = 0; i < colours.size(); ++i) {
    int nearest = 256;
    for (size_t j = 0; j < colours.size(); ++j) {
      if (i == j) continue;
      int d = 0;
      for (int shift : {16, 8, 0}) {
        d = std::max(
            d, std::abs(int((colours[i] >> shift) & 0xFF) - int((colours[j] >> shift) & 0xFF)));
      }
      nearest = std::min(nearest, d);
    }
    gaps.push_back(nearest);
  }
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  return std::clamp(gaps[gaps.size() / 2], 4, 64);
}

}  // namespace

AdaptivePalette::AdaptivePalette(const machine::Frame& picture, int colours) : nearest_(kBins, -1) {
  colours = std::clamp(colours, 1, 256);
  std::vector<uint64_t> counts(kBins, 0), sums(size_t(kBins) * 3, 0);
  for (uint32_t p : picture.pixels) {
    const int bin = Bin(p);
    ++counts[bin];
    sums[size_t(bin) * 3] += (p >> 16) & 0xFF;
    sums[size_t(bin) * 3 + 1] += (p >> 8) & 0xFF;
    sums[size_t(bin) * 3 + 2] += p & 0xFF;
  }
  std::vector<BinCount> bins;
  for (int bin = 0; bin < kBins; ++bin)
    if (counts[bin] != 0) bins.push_back({bin, counts[bin]});
  if (bins.empty()) {
    colours_.push_back(0);
    return;
  }

  // Split the box with the widest channel at its population's median until
  // there are enough boxes or none can be split.
  std::vector<Box> boxes{Measure(bins, 0, bins.size())};
  while (static_cast<int>(boxes.size()) < colours) {
    size_t pick = boxes.size();
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].last - boxes[i].first < 2 || boxes[i].range <= 0) continue;
      if (pick == boxes.size() || boxes[i].range > boxes[pick].range ||
          (boxes[i].range == boxes[pick].range && boxes[i].count > boxes[pick].count)) {
        pick = i;
      }
    }
    if (pick == boxes.size()) break;
    const Box box = boxes[pick];
    const int c = box.widest;
    std::sort(bins.begin() + box.first, bins.begin() + box.last,
              [c](const BinCount& a, const BinCount& b) {
                return Channel(a.bin, c) < Channel(b.bin, c);
              });
    uint64_t below = 0;
    size_t split = box.first + 1;
    for (size_t i = box.first; i + 1 < box.last; ++i) {
      below += bins[i].count;
      split = i + 1;
      if (below * 2 >= box.count) break;
    }
    boxes[pick] = Measure(bins, box.first, split);
    boxes.push_back(Measure(bins, split, box.last));
  }

  for (const Box& box : boxes) {
    uint64_t total[3] = {0, 0, 0};
    for (size_t i = box.first; i < box.last; ++i)
      for (int c = 0; c < 3; ++c) total[c] += sums[size_t(bins[i].bin) * 3 + c];
    uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c)
      rgb = (rgb << 8) | static_cast<uint32_t>((total[c] + box.count / 2) / box.count);
    colours_.push_back(rgb);
  }
  spread_ = DitherSpread(colours_);
}

int AdaptivePalette::Add(uint32_t rgb) {
  if (colours_.size() >= 256) return -1;
  colours_.push_back(rgb & 0xFFFFFF);
  std::fill(nearest_.begin(), nearest_.end(), int16_t{-1});
  return static_cast<int>(colours_.size()) - 1;
}

uint8_t AdaptivePalette::NearestToBin(int bin) const {
  int16_t& cached = nearest_[bin];
  if (cached >= 0) return static_cast<uint8_t>(cached);
  // The middle of the bin against every colour.
  const int r = Channel(bin, 0) * 8 + 4, g = Channel(bin, 1) * 8 + 4, b = Channel(bin, 2) * 8 + 4;
  int best = 0, bestDistance = 1 << 30;
  for (size_t i = 0; i < colours_.size(); ++i) {
    const int dr = int((colours_[i] >> 16) & 0xFF) - r, dg = int((colours_[i] >> 8) & 0xFF) - g,
              db = int(colours_[i] & 0xFF) - b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  cached = static_cast<int16_t>(best);
  return static_cast<uint8_t>(best);
}

uint8_t AdaptivePalette::Index(uint32_t rgb, int x, int y) const {
  const int offset = (kBayer[y & 7][x & 7] - 32) * spread_ / 64;
  auto moved = [offset](uint32_t v) {
    return static_cast<uint32_t>(std::clamp(int(v) + offset, 0, 255));
  };
  const uint32_t dithered =
      (moved((rgb >> 16) & 0xFF) << 16) | (moved((rgb >> 8) & 0xFF) << 8) | moved(rgb & 0xFF);
  return NearestToBin(Bin(dithered));
}

}  // namespace host
