/*
 * Turns a frame into a picture of a requested size, either by averaging covered source pixels or
 * by picking single ones, and centres it in a black area. ComposeArea asks FitPicture for the box,
 * runs the scaler it was handed at the box's size and copies the result in row by row. Both
 * scalers return a black frame of the requested size when HasAllPixels refuses the source.
 * Averaging runs in two passes, across and then down, each driven by weights from Spans. Nothing
 * is kept between calls.
 */
#include "host/terminal_picture_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace host {

bool HasAllPixels(const machine::Frame& frame) {
  return frame.width > 0 && frame.height > 0 &&
         frame.pixels.size() >= size_t(frame.width) * size_t(frame.height);
}

// Written as !(aspect > 0) so that NaN takes the default as well as zero and negative values.
PictureBox FitPicture(double aspect, int areaWidth, int areaHeight, double unitAspect) {
  if (!(aspect > 0)) aspect = 4.0 / 3.0;
  if (!(unitAspect > 0)) unitAspect = 1.0;
  areaWidth = std::max(areaWidth, 1);
  areaHeight = std::max(areaHeight, 1);
  PictureBox box{0, 0, areaWidth, areaHeight};
  // The area's own shape, in the picture's terms.
  const double areaAspect = areaWidth * unitAspect / areaHeight;
  // An area wider than the picture keeps its full height: 1920 x 1080 square pixels at 4:3 give a
  // width of 1440 and x = 240. Otherwise the full width stays and the height shrinks.
  if (areaAspect > aspect) {
    box.width = static_cast<int>(std::lround(areaHeight * aspect / unitAspect));
    // An extreme aspect can round to 0, so the clamp keeps at least one unit.
    box.width = std::clamp(box.width, 1, areaWidth);
  } else {
    box.height = static_cast<int>(std::lround(areaWidth * unitAspect / aspect));
    box.height = std::clamp(box.height, 1, areaHeight);
  }
  box.x = (areaWidth - box.width) / 2;
  box.y = (areaHeight - box.height) / 2;
  return box;
}

namespace {

// One output sample's share of the source: source pixels first..first+n-1
// with integer weights that sum to the source length.
struct Span {
  int first = 0;
  std::vector<uint32_t> weights;
};

// Output pixel i covers [i*src, (i+1)*src) and source pixel j covers
// [j*dst, (j+1)*dst) on a common axis of src*dst steps, so every overlap
// is a whole number of steps.
std::vector<Span> Spans(int src, int dst) {
  // With src 3 and dst 2, output 0 covers steps 0 to 3 and gets weights 2, 1 from source 0; output
  // 1 covers 3 to 6 and gets 1, 2 from source 1.
  std::vector<Span> spans(dst);
  for (int i = 0; i < dst; ++i) {
    const int64_t lo = int64_t{i} * src, hi = int64_t{i + 1} * src;
    // Rounding down finds the source pixel that contains lo, so the first overlap is never empty.
    int j = static_cast<int>(lo / dst);
    spans[i].first = j;
    for (; int64_t{j} * dst < hi && j < src; ++j) {
      const int64_t a = std::max(lo, int64_t{j} * dst), b = std::min(hi, int64_t{j + 1} * dst);
      spans[i].weights.push_back(static_cast<uint32_t>(b - a));
    }
  }
  return spans;
}

}  // namespace

machine::Frame ScaleAreaAverage(const machine::Frame& frame, int width, int height) {
  machine::Frame out;
  out.width = std::max(width, 0);
  out.height = std::max(height, 0);
  out.displayAspect = frame.displayAspect;
  out.pixels.assign(size_t(out.width) * out.height, 0);
  // This also keeps sw and sh above zero, and both are divided by below.
  if (out.pixels.empty() || !HasAllPixels(frame)) return out;
  const int sw = frame.width, sh = frame.height;
  if (sw == out.width && sh == out.height) {
    std::copy_n(frame.pixels.begin(), out.pixels.size(), out.pixels.begin());
    return out;
  }
  const std::vector<Span> across = Spans(sw, out.width), down = Spans(sh, out.height);

  // Horizontally first, each source row into 8.8 fixed-point channels (the
  // weights of an output pixel sum to sw), then down the columns.
  std::vector<uint16_t> rows(size_t(sh) * out.width * 3);
  for (int y = 0; y < sh; ++y) {
    const uint32_t* src = &frame.pixels[size_t(y) * sw];
    uint16_t* dst = &rows[size_t(y) * out.width * 3];
    for (int x = 0; x < out.width; ++x) {
      uint64_t r = 0, g = 0, b = 0;
      const Span& s = across[x];
      for (size_t k = 0; k < s.weights.size(); ++k) {
        const uint32_t p = src[s.first + k], w = s.weights[k];
        r += uint64_t{(p >> 16) & 0xFF} * w;
        g += uint64_t{(p >> 8) & 0xFF} * w;
        b += uint64_t{p & 0xFF} * w;
      }
      // Adding sw / 2 rounds to nearest; the eight fraction bits keep the second pass from
      // rounding an already rounded colour.
      dst[3 * x] = static_cast<uint16_t>((r * 256 + sw / 2) / sw);
      dst[3 * x + 1] = static_cast<uint16_t>((g * 256 + sw / 2) / sw);
      dst[3 * x + 2] = static_cast<uint16_t>((b * 256 + sw / 2) / sw);
    }
  }
  // Takes out both the 8.8 scale and the column weights, which sum to sh.
  const uint64_t divisor = uint64_t{256} * sh;
  std::vector<uint64_t> sums(size_t(out.width) * 3);
  for (int y = 0; y < out.height; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    const Span& s = down[y];
    for (size_t k = 0; k < s.weights.size(); ++k) {
      const uint16_t* row = &rows[size_t(s.first + k) * out.width * 3];
      const uint64_t w = s.weights[k];
      for (size_t i = 0; i < sums.size(); ++i) sums[i] += row[i] * w;
    }
    uint32_t* dst = &out.pixels[size_t(y) * out.width];
    for (int x = 0; x < out.width; ++x) {
      // A weighted mean cannot exceed 255, so the channels are packed without masking.
      const uint32_t r = static_cast<uint32_t>((sums[3 * x] + divisor / 2) / divisor);
      const uint32_t g = static_cast<uint32_t>((sums[3 * x + 1] + divisor / 2) / divisor);
      const uint32_t b = static_cast<uint32_t>((sums[3 * x + 2] + divisor / 2) / divisor);
      dst[x] = (r << 16) | (g << 8) | b;
    }
  }
  return out;
}

machine::Frame ScaleNearest(const machine::Frame& frame, int width, int height) {
  machine::Frame out;
  out.width = std::max(width, 0);
  out.height = std::max(height, 0);
  out.displayAspect = frame.displayAspect;
  out.pixels.assign(size_t(out.width) * out.height, 0);
  if (out.pixels.empty() || !HasAllPixels(frame)) return out;
  ScaleNearestInto(frame.pixels.data(), frame.width, frame.height, out.pixels.data(),
                   size_t(out.width), out.width, out.height);
  return out;
}

machine::Frame ComposeArea(const machine::Frame& frame, int width, int height, FrameScaler scale) {
  machine::Frame out;
  out.width = std::max(width, 1);
  out.height = std::max(height, 1);
  out.displayAspect = frame.displayAspect;
  out.pixels.assign(size_t(out.width) * out.height, 0);
  const PictureBox box = FitPicture(frame.displayAspect, out.width, out.height, 1.0);
  // The scaler must return exactly box.width pixels a row, as the copy below steps through its
  // result by that width.
  const machine::Frame picture = scale(frame, box.width, box.height);
  for (int y = 0; y < box.height; ++y) {
    std::copy_n(&picture.pixels[size_t(y) * box.width], box.width,
                &out.pixels[size_t(box.y + y) * out.width + box.x]);
  }
  return out;
}

}  // namespace host
