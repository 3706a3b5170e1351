#include "process/filters.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "machine/cp437.h"
#include "process/image_rows.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"

namespace process {

const std::array<FilterKernel, 7> kFilterKernels = {{
    {{0, -1, 0, -1, 10, -1, 0, -1, 0}, 6, 0},
    {{0, -1, 0, -1, 9, -1, 0, -1, 0}, 5, 0},
    {{0, -1, 0, -1, 7, -1, 0, -1, 0}, 3, 0},
    {{1, 2, 1, 2, 8, 2, 1, 2, 1}, 20, 0},
    {{1, 2, 1, 2, 2, 2, 1, 2, 1}, 14, 0},
    {{1, 2, 1, 2, 1, 2, 1, 2, 1}, 13, 0},
    {{-1, 0, 0, 0, 0, 0, 0, 0, 1}, 1, 128},
}};

namespace {

bool LayoutAccepted(const FilterImage& image) {
  if (image.bits != 8 || (image.samples != 1 && image.samples != 3) || image.width <= 0 ||
      image.height <= 0 || image.bytesPerRow != image.width * image.samples) {
    store::LastErrorText = "Nur für Graustufen-/TrueColor-Bilder"_cp437.Str();
    return false;
  }
  return true;
}

bool WindowAccepted(int n) {
  if (n < 2 || n > 8) {
    store::LastErrorText = "Nur Matrizen von 2x2 bis 8x8 erlaubt!"_cp437.Str();
    return false;
  }
  return true;
}

// The rows of the source in, the result out behind the stored data.
class FilterRows {
 public:
  explicit FilterRows(FilterImage& image)
      : image_(image), outStart_(NewImageStart()), rowBytes_(image.bytesPerRow) {}

  bool Read(int32_t y, uint8_t* row) {
    if (ReadImageBytes(image_.start + int64_t{y} * rowBytes_, row,
                       static_cast<uint32_t>(rowBytes_)))
      return true;
    store::LastErrorText = "Lesefehler"_cp437.Str();
    return Fail();
  }
  bool Write(int32_t y, const uint8_t* row) {
    store::ProgressHook(y, image_.height - 1);
    if (WriteImageBytes(outStart_ + int64_t{y} * rowBytes_, row, static_cast<uint32_t>(rowBytes_)))
      return true;
    store::LastErrorText = "Zuwenig EMS/XMS- oder Plattenspeicher."_cp437.Str();
    return Fail();
  }
  bool Finish() {
    image_.start = static_cast<int32_t>(outStart_);
    image_.end = static_cast<int32_t>(outStart_ + int64_t{image_.height} * rowBytes_);
    store::Channels[image_.channel].ChannelSeek(image_.end);
    return true;
  }
  bool Fits() const {
    if (outStart_ + int64_t{image_.height} * rowBytes_ <= INT32_MAX) return true;
    store::LastErrorText = "Zuwenig EMS/XMS- oder Plattenspeicher."_cp437.Str();
    return false;
  }

 private:
  // The partial result is dropped: the channel goes back behind the image.
  bool Fail() {
    store::Channels[image_.channel].ChannelSeek(image_.end);
    return false;
  }

  FilterImage& image_;
  int64_t outStart_;
  int64_t rowBytes_;
};

// The window rows y ... y + n - 1 (as far as the image reaches), read ahead
// as y advances; slot k of the ring holds row (y + k).
class WindowRows {
 public:
  WindowRows(FilterRows& rows, const FilterImage& image, int n)
      : rows_(rows), image_(image), n_(n), ring_(static_cast<size_t>(n)) {
    for (auto& r : ring_) r.resize(static_cast<size_t>(image.bytesPerRow));
  }
  // Makes rows y ... y + n - 1 present; false after a read failure.
  bool MoveTo(int32_t y) {
    for (int32_t r = std::max(y, loaded_); r < std::min(y + n_, image_.height); ++r) {
      if (!rows_.Read(r, ring_[static_cast<size_t>(r % n_)].data())) return false;
      loaded_ = r + 1;
    }
    return true;
  }
  const uint8_t* Row(int32_t r) const { return ring_[static_cast<size_t>(r % n_)].data(); }

 private:
  FilterRows& rows_;
  const FilterImage& image_;
  int n_;
  int32_t loaded_ = 0;
  std::vector<std::vector<uint8_t>> ring_;
};

// The weighted sums of samples first ... last - 1 of a row from the rows
// above, at and below it; `s` samples apart are neighbours.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("O3")))
#endif
void KernelSums(const std::array<int16_t, 9>& wt, const uint8_t* __restrict above,
                const uint8_t* __restrict middle, const uint8_t* __restrict below, int s,
                int32_t first, int32_t last, int32_t* __restrict sums) {
  const int32_t w0 = wt[0], w1 = wt[1], w2 = wt[2], w3 = wt[3], w4 = wt[4], w5 = wt[5], w6 = wt[6],
                w7 = wt[7], w8 = wt[8];
  for (int32_t i = first; i < last; ++i) {
    sums[i] = w0 * above[i - s] + w1 * above[i] + w2 * above[i + s] + w3 * middle[i - s] +
              w4 * middle[i] + w5 * middle[i + s] + w6 * below[i - s] + w7 * below[i] +
              w8 * below[i + s];
  }
}

}  // namespace

bool MeanFilter(FilterImage& image, int n) {
  if (!LayoutAccepted(image) || !WindowAccepted(n)) return false;
  FilterRows rows(image);
  if (!rows.Fits()) return false;
  WindowRows window(rows, image, n);
  const int s = image.samples;
  const int32_t width = image.width, samplesPerRow = image.bytesPerRow;
  // The top row of the last window, which leaves the column sums next.
  std::vector<uint8_t> previous(static_cast<size_t>(samplesPerRow));
  std::vector<uint32_t> columns(static_cast<size_t>(samplesPerRow), 0);
  std::vector<uint8_t> out(static_cast<size_t>(samplesPerRow));
  // Full windows divide by a table of n * n * 256 entries.
  const uint32_t full = static_cast<uint32_t>(n * n);
  std::vector<uint8_t> quotient(full * 256);
  for (uint32_t v = 0; v < quotient.size(); ++v) quotient[v] = static_cast<uint8_t>(v / full);
  for (int32_t y = 0; y < image.height; ++y) {
    if (!window.MoveTo(y)) return false;
    const int32_t h = std::min(n, image.height - y);
    // The column sums of rows y ... y + h - 1: the row above leaves, the row
    // at the window's foot (if the image has it) comes in.
    if (y == 0) {
      for (int32_t r = 0; r < h; ++r) {
        const uint8_t* row = window.Row(r);
        for (int32_t i = 0; i < samplesPerRow; ++i) columns[static_cast<size_t>(i)] += row[i];
      }
    } else {
      const uint8_t* leaving = previous.data();
      for (int32_t i = 0; i < samplesPerRow; ++i) columns[static_cast<size_t>(i)] -= leaving[i];
      if (y + n - 1 < image.height) {
        const uint8_t* entering = window.Row(y + n - 1);
        for (int32_t i = 0; i < samplesPerRow; ++i) columns[static_cast<size_t>(i)] += entering[i];
      }
    }
    std::copy_n(window.Row(y), samplesPerRow, previous.begin());
    for (int c = 0; c < s; ++c) {
      uint32_t sum = 0;
      for (int32_t x = 0; x < std::min(n, width); ++x)
        sum += columns[static_cast<size_t>(x * s + c)];
      for (int32_t x = 0; x < width; ++x) {
        const int32_t w = std::min(n, width - x);
        const size_t i = static_cast<size_t>(x * s + c);
        out[i] = h == n && w == n ? quotient[sum]
                                  : static_cast<uint8_t>(sum / static_cast<uint32_t>(h * w));
        sum -= columns[i];
        if (x + n < width) sum += columns[static_cast<size_t>((x + n) * s + c)];
      }
    }
    if (!rows.Write(y, out.data())) return false;
  }
  return rows.Finish();
}

bool SmoothFilter(FilterImage& image, int n, int threshold) {
  if (!LayoutAccepted(image) || !WindowAccepted(n)) return false;
  FilterRows rows(image);
  if (!rows.Fits()) return false;
  WindowRows window(rows, image, n);
  const int s = image.samples;
  const int32_t width = image.width;
  std::vector<uint8_t> out(static_cast<size_t>(image.bytesPerRow));
  for (int32_t y = 0; y < image.height; ++y) {
    if (!window.MoveTo(y)) return false;
    const int32_t h = std::min(n, image.height - y);
    const uint8_t* own = window.Row(y);
    for (int32_t x = 0; x < width; ++x) {
      const int32_t w = std::min(n, width - x);
      // A window cut at the right or bottom edge counts only values closer
      // than the threshold.
      const int limit = h == n && w == n ? threshold : threshold - 1;
      for (int c = 0; c < s; ++c) {
        const int centre = own[x * s + c];
        uint32_t sum = static_cast<uint32_t>(centre), count = 1;
        for (int32_t r = y; r < y + h; ++r) {
          const uint8_t* p = window.Row(r) + int64_t{x} * s + c;
          for (int32_t k = 0; k < w; ++k, p += s) {
            if (std::abs(centre - *p) <= limit) {
              sum += *p;
              ++count;
            }
          }
        }
        out[static_cast<size_t>(x * s + c)] = static_cast<uint8_t>(sum / count);
      }
    }
    if (!rows.Write(y, out.data())) return false;
  }
  return rows.Finish();
}

bool ConvolveFilter(FilterImage& image, const FilterKernel& kernel) {
  if (!LayoutAccepted(image)) return false;
  if (kernel.divisor == 0) {
    store::LastErrorText = "Faktor darf nicht 0 sein"_cp437.Str();
    return false;
  }
  FilterRows rows(image);
  if (!rows.Fits()) return false;
  // Every weighted sum the kernel can give, mapped to its clamped result.
  int lowest = 0, highest = 0;
  for (int16_t w : kernel.weights) (w < 0 ? lowest : highest) += w * 255;
  std::vector<uint8_t> result(static_cast<size_t>(highest - lowest + 1));
  for (int sum = lowest; sum <= highest; ++sum)
    result[static_cast<size_t>(sum - lowest)] =
        static_cast<uint8_t>(std::clamp(kernel.offset + sum / kernel.divisor, 0, 255));
  const uint8_t* table = result.data() - lowest;

  const int s = image.samples;
  const int32_t width = image.width, height = image.height, samplesPerRow = image.bytesPerRow;
  std::vector<std::vector<uint8_t>> ring(3,
                                         std::vector<uint8_t>(static_cast<size_t>(samplesPerRow)));
  std::vector<uint8_t> out(static_cast<size_t>(samplesPerRow));
  auto slot = [&](int32_t r) { return ring[static_cast<size_t>(r % 3)].data(); };
  if (!rows.Read(0, slot(0))) return false;
  if (height > 1 && !rows.Read(1, slot(1))) return false;
  // Source column of window column k (0, 1, 2) for output column x: the
  // window moves inwards at the edges; an image narrower than three pixels
  // repeats its last column.
  auto column = [&](int32_t x, int k) {
    const int32_t first = std::clamp<int32_t>(x - 1, 0, std::max(width - 3, 0));
    return std::min(first + k, width - 1);
  };
  const auto& wt = kernel.weights;
  std::vector<int32_t> sums(static_cast<size_t>(samplesPerRow));
  for (int32_t y = 0; y < height; ++y) {
    if (y + 1 < height && y >= 1 && !rows.Read(y + 1, slot(y + 1))) return false;
    const uint8_t* above = slot(std::max(y - 1, 0));
    const uint8_t* middle = slot(y);
    const uint8_t* below = slot(std::min(y + 1, height - 1));
    auto at = [&](int32_t x) {
      for (int c = 0; c < s; ++c) {
        int sum = 0;
        for (int k = 0; k < 3; ++k) {
          const int64_t i = int64_t{column(x, k)} * s + c;
          sum += wt[k] * above[i] + wt[3 + k] * middle[i] + wt[6 + k] * below[i];
        }
        out[static_cast<size_t>(x * s + c)] = table[sum];
      }
    };
    at(0);
    // The inner columns, with the window at x - 1 ... x + 1: the sums first
    // (a loop over vectors), then the table.
    const int32_t first = s, last = (width - 1) * s;
    KernelSums(kernel.weights, above, middle, below, s, first, last, sums.data());
    for (int32_t i = first; i < last; ++i)
      out[static_cast<size_t>(i)] = table[sums[static_cast<size_t>(i)]];
    if (width > 1) at(width - 1);
    if (!rows.Write(y, out.data())) return false;
  }
  return rows.Finish();
}

}  // namespace process
