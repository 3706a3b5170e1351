/*
 * Sorts the pixels of the current image into 256 bins and publishes the counts and bar heights in
 * CorrectionState. BuildHistogram first checks the layout, then prepares a bin per pixel value for
 * one-sample images, or sums the luminance entries of the three bytes for RGB. Rows are read one
 * at a time and unpacked when they hold less than 8 bits per sample. HistogramHeights runs last,
 * on the finished counts.
 */
#include "process/colour_histogram.h"

#include <algorithm>
#include <vector>

#include "machine/cp437.h"
#include "process/colour_correction.h"
#include "process/colour_correction_apply.h"
#include "process/image_rows.h"
#include "process/row_unpack.h"
#include "store/hooks.h"
#include "store/image_desc.h"

namespace process {
namespace {

// The bin of each colour component, the luminance share of a masked
// channel and 0 for the others.
using ComponentBins = std::array<std::array<uint16_t, 256>, 3>;

ComponentBins MaskedLuma() {
  const LumaTables luma = BuildLumaTables(CorrectionState.mask);
  ComponentBins bins{};
  for (int c = 0; c < 3; ++c)
    if (CorrectionState.mask >> c & 1) bins[c] = luma.t[c];
  return bins;
}

// A channel outside the mask has only zero entries and so adds nothing; the sum is capped because
// rounded shares could pass the last bin.
uint8_t Bin(const ComponentBins& bins, uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint8_t>(std::min(bins[0][r] + bins[1][g] + bins[2][b], 255));
}

bool Unsupported() {
  store::LastErrorText = "Bilddatenformat nicht unterstützt"_cp437.Str();
  return false;
}

}  // namespace

std::array<uint8_t, 256> HistogramHeights(const std::array<uint32_t, 256>& counts) {
  uint32_t largest = 0, below = 0;
  // Keeps the two largest distinct counts. With 1000, 200 and 50, below ends at 200 and the
  // heights become 255 (capped from 635), 127 and 31.
  for (uint32_t n : counts) {
    if (n > largest) {
      below = largest;
      largest = n;
    } else if (n < largest && n > below) {
      below = n;
    }
  }
  // With a single distinct count there is no runner-up, so those bins get height 127; an image
  // without pixels leaves all heights 0.
  if (below == 0) below = largest;
  std::array<uint8_t, 256> heights{};
  if (below == 0) return heights;
  for (size_t j = 0; j < counts.size(); ++j)
    heights[j] = static_cast<uint8_t>(std::min<uint64_t>(255, uint64_t{counts[j]} * 127 / below));
  return heights;
}

bool BuildHistogram() {
  const store::ImageDescRecord& d = store::ImageDesc;
  const bool rgb = d.SamplesPerPixel == 3 && d.BitsPerSample == 8 && d.Planes <= 1;
  const bool indexed = d.SamplesPerPixel == 1 && (d.BitsPerSample == 1 || d.BitsPerSample == 2 ||
                                                  d.BitsPerSample == 4 || d.BitsPerSample == 8);
  // The row length check keeps the pixel loops below inside the row buffer.
  if ((!rgb && !indexed) || d.Width < 0 || d.BytesPerRow < PackedRowBytes(d, d.Width))
    return Unsupported();

  // For one-sample images each pixel value has its bin in advance: the grey
  // level of its palette entry, or the luminance of its colour.
  std::array<uint8_t, 256> valueBin{};
  const ComponentBins luma = MaskedLuma();
  if (indexed) {
    const auto& palette = UnchangedPalette();
    for (int v = 0; v < 256; ++v) {
      const store::Rgb& c = palette[static_cast<size_t>(v)];
      if (d.Photometric <= 1)
        valueBin[v] = d.BitsPerSample == 8 ? static_cast<uint8_t>(v) : c.r;
      else
        valueBin[v] = Bin(luma, c.r, c.g, c.b);
    }
  }

  std::array<uint32_t, 256> counts{};
  std::vector<uint8_t> row(static_cast<size_t>(d.BytesPerRow));
  // A byte of 1-bit samples unpacks to eight values, the largest growth possible.
  std::vector<uint8_t> values(static_cast<size_t>(d.BytesPerRow) * 8 + 8);
  UnpackTable unpack;
  if (indexed) BuildUnpackTable(d.BitsPerSample, unpack);
  for (int32_t y = 0; y < d.Height; ++y) {
    store::ProgressHook(y, d.Height - 1);
    if (!ReadImageBytes(store::ImageStart + int64_t{y} * d.BytesPerRow, row.data(),
                        static_cast<uint32_t>(row.size()))) {
      store::LastErrorText = "Lesefehler"_cp437.Str();
      SeekImageEnd();
      return false;
    }
    if (rgb) {
      for (int32_t x = 0; x < d.Width; ++x) {
        const uint8_t* p = &row[3 * static_cast<size_t>(x)];
        ++counts[Bin(luma, p[0], p[1], p[2])];
      }
      continue;
    }
    const uint8_t* pixels = row.data();
    if (d.BitsPerSample < 8) {
      UnpackRow(row.data(), values.data(), unpack, d.BitsPerSample, d.BytesPerRow);
      pixels = values.data();
    }
    for (int32_t x = 0; x < d.Width; ++x) ++counts[valueBin[pixels[x]]];
  }
  SeekImageEnd();
  // Set only after the last row, so a failed read leaves the previous histogram in place.
  CorrectionState.histogram = counts;
  CorrectionState.histogramHeights = HistogramHeights(counts);
  return true;
}

}  // namespace process
