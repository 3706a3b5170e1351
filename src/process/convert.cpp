#include "process/convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "machine/cp437.h"
#include "process/image_rows.h"
#include "process/kept_tags.h"
#include "process/row_unpack.h"
#include "store/hooks.h"

namespace process {
namespace {

// Blocks of the inversion; their size changes nothing but the call count.
constexpr int32_t kInvertBlock = 65536;

bool NoMemory() {
  store::LastErrorText = "Nicht genügend Speicher"_cp437.Str();
  SeekImageEnd();
  return false;
}

bool ReadFailed() {
  store::LastErrorText = "Lesefehler"_cp437.Str();
  SeekImageEnd();
  return false;
}

void GreyRamp(bool whiteIsZero) {
  for (int i = 0; i < 256; ++i) {
    const uint8_t v = static_cast<uint8_t>(i);
    store::Palette[static_cast<size_t>(whiteIsZero ? 255 - i : i)] = {v, v, v};
  }
  store::PaletteLast = 255;
}

void BecomeGrey(store::ImageDescRecord& d, uint16_t photometric) {
  d.BitsPerSample = 8;
  d.SamplesPerPixel = 1;
  d.Planes = 1;
  d.PlanarConfig = 1;
  d.MaxSampleValue = 255;
  d.Photometric = photometric;
  d.BytesPerRow = d.Width;
  RemoveKeptTags(d, {290, 291, 320, 284});  // grey response, colour map, planes
}

int32_t RowsOf(const store::ImageDescRecord& d) { return d.Height * std::max<int>(d.Planes, 1); }

#if defined(__GNUC__) && !defined(__clang__)
#define QUOLL_VECTOR_LOOP __attribute__((optimize("O3")))
#else
#define QUOLL_VECTOR_LOOP
#endif

QUOLL_VECTOR_LOOP void Complement(uint8_t* __restrict bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(~bytes[i]);
}

// round(0.299 R) + round(0.587 G) + round(0.114 B), each part rounded half
// away from zero, as multiplications and shifts that give the same parts for
// every 8-bit value.
inline uint8_t GreyOf(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint8_t>(((4899 * r + 8192) >> 14) + ((4809 * g + 4096) >> 13) +
                              ((467 * b + 2048) >> 12));
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same parts in 16-bit lanes: with v in the high byte of a lane,
// ((v * 256 * M) >> 16 + A) >> 8 equals each part above for every v (the
// constants were found by trying all 256 values; the grey test covers them).
struct GreyPart {
  uint16_t multiplier, bias;
};
constexpr GreyPart kGreyParts[3] = {{19594, 129}, {38461, 134}, {7472, 128}};

// Byte shuffles that put one component of 8 pixels into the high bytes of
// eight 16-bit lanes, from one 16-byte part of the 48 bytes of 16 pixels
// (80h: a byte the part does not give, or a low byte, read as zero).
struct GreyShuffles {
  alignas(32) uint8_t mask[3][2][3][32];  // [component][half][part][byte], both lanes
  GreyShuffles() {
    for (int c = 0; c < 3; ++c)
      for (int half = 0; half < 2; ++half)
        for (int part = 0; part < 3; ++part)
          for (int byte = 0; byte < 32; ++byte) {
            const int lane = (byte & 15) >> 1;
            const int at = 3 * (8 * half + lane) + c - 16 * part;
            const bool high = byte & 1;
            mask[c][half][part][byte] =
                high && at >= 0 && at < 16 ? static_cast<uint8_t>(at) : 0x80;
          }
  }
};

#define QUOLL_AVX2 __attribute__((target("avx2")))

QUOLL_AVX2 inline __m256i LoadLanes(const uint8_t* low, const uint8_t* high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// One half of each lane (pixels 0-7 or 8-15 of its 16) as 16-bit greys.
QUOLL_AVX2 inline __m256i GreyHalf(const GreyShuffles& shuffles, const __m256i* part, int half) {
  __m256i sum = _mm256_setzero_si256();
  for (int c = 0; c < 3; ++c) {
    const auto* masks = reinterpret_cast<const __m256i*>(shuffles.mask[c][half]);
    // Pixels 0-7 of a lane lie in parts 0 and 1, pixels 8-15 in parts 1 and 2.
    const __m256i v =
        _mm256_or_si256(_mm256_shuffle_epi8(part[half], _mm256_load_si256(masks + half)),
                        _mm256_shuffle_epi8(part[half + 1], _mm256_load_si256(masks + half + 1)));
    const __m256i scaled =
        _mm256_mulhi_epu16(v, _mm256_set1_epi16(static_cast<short>(kGreyParts[c].multiplier)));
    const __m256i bias = _mm256_set1_epi16(static_cast<short>(kGreyParts[c].bias));
    sum = _mm256_add_epi16(sum, _mm256_srli_epi16(_mm256_add_epi16(scaled, bias), 8));
  }
  return sum;
}

// 32 pixels at a time: each 128-bit lane of the registers holds 16 of them.
// Returns the pixels done.
QUOLL_AVX2 int32_t RgbRowToGreyAvx2(const uint8_t* rgb, uint8_t* grey, int32_t count) {
  static const GreyShuffles shuffles;
  int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const uint8_t* p = rgb + 3 * i;
    const __m256i part[3] = {LoadLanes(p, p + 48), LoadLanes(p + 16, p + 64),
                             LoadLanes(p + 32, p + 80)};
    const __m256i words[2] = {GreyHalf(shuffles, part, 0), GreyHalf(shuffles, part, 1)};
    // Per lane: pixels 0-7 from the first half, 8-15 from the second.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(grey + i),
                        _mm256_packus_epi16(words[0], words[1]));
  }
  return i;
}

#undef QUOLL_AVX2

bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}
#endif

void RgbRowToGrey(const uint8_t* __restrict rgb, uint8_t* __restrict grey, int32_t count) {
  int32_t x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  if (HaveAvx2()) x = RgbRowToGreyAvx2(rgb, grey, count);
#endif
  for (; x < count; ++x) grey[x] = GreyOf(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]);
}

}  // namespace

uint8_t PaletteGrey(const store::Rgb& c) {
  return static_cast<uint8_t>(std::lround(0.299 * c.r + 0.587 * c.g + 0.114 * c.b));
}

bool ClearLowBits(store::ImageDescRecord& d, int n) {
  if (n < 1 || n > 7) return true;
  const uint8_t mask = static_cast<uint8_t>((255 >> n) << n);
  std::vector<uint8_t> row(static_cast<size_t>(d.BytesPerRow));
  for (int32_t y = 0; y < RowsOf(d); ++y) {
    store::ProgressHook(y, RowsOf(d) - 1);
    const int64_t at = store::ImageStart + int64_t{y} * d.BytesPerRow;
    if (!ReadImageBytes(at, row.data(), static_cast<uint32_t>(row.size()))) return ReadFailed();
    for (uint8_t& b : row) b &= mask;
    if (!WriteImageBytes(at, row.data(), static_cast<uint32_t>(row.size()))) return NoMemory();
  }
  SeekImageEnd();
  return true;
}

bool InvertImage(store::ImageDescRecord& d) {
  const int32_t start = store::ImageStart, end = store::ImageEnd;
  // Rows whose last byte has padding bits keep them zero, so that a later
  // mirror or cut does not shift them in as pixels.
  const int used = static_cast<int>(int64_t{d.Width} * PixelBits(d) % 8);
  const int32_t rowBytes = d.BytesPerRow;
  const bool byRow = used != 0 && rowBytes > 0;
  const uint8_t lastMask = static_cast<uint8_t>(0xFF00 >> used);
  std::vector<uint8_t> block(static_cast<size_t>(byRow ? rowBytes : kInvertBlock));
  const int32_t step = static_cast<int32_t>(block.size());
  for (int32_t at = start; at < end; at += step) {
    store::ProgressHook(at - start, end - start);
    const uint32_t n = static_cast<uint32_t>(std::min(step, end - at));
    if (!ReadImageBytes(at, block.data(), n)) return ReadFailed();
    Complement(block.data(), n);
    if (byRow) block[n - 1] &= lastMask;
    WriteImageBytes(at, block.data(), n);
  }
  SeekImageEnd();
  return true;
}

bool HalftoneToGrey(store::ImageDescRecord& d, int n) {
  if (d.BitsPerSample != 1 || d.SamplesPerPixel != 1 || (n != 4 && n != 6 && n != 8)) {
    store::LastErrorText = "Bilddatenformat nicht unterstützt"_cp437.Str();
    return false;
  }
  const int32_t width = d.Width / n, height = d.Height / n;
  if (width == 0 || height == 0) {
    store::LastErrorText = "Bilddatenformat nicht unterstützt"_cp437.Str();
    return false;
  }
  std::vector<uint8_t> cells(static_cast<size_t>(n) * d.BytesPerRow);
  std::vector<uint8_t> out(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    store::ProgressHook(y, height - 1);
    if (!ReadImageBytes(store::ImageStart + int64_t{y} * n * d.BytesPerRow, cells.data(),
                        static_cast<uint32_t>(cells.size())))
      return ReadFailed();
    for (int32_t x = 0; x < width; ++x) {
      int count = 0;
      for (int r = 0; r < n; ++r) {
        const uint8_t* row = cells.data() + int64_t{r} * d.BytesPerRow;
        for (int k = 0; k < n; ++k) {
          const int64_t bit = int64_t{x} * n + k;
          count += (row[bit >> 3] >> (7 - (bit & 7))) & 1;
        }
      }
      out[static_cast<size_t>(x)] = static_cast<uint8_t>(count * 255 / (n * n));
    }
    // The grey rows are shorter than the cells read: in place from the start.
    WriteImageBytes(store::ImageStart + int64_t{y} * width, out.data(),
                    static_cast<uint32_t>(width));
  }
  const uint16_t photometric = d.Photometric;
  d.Width = width;
  d.Height = height;
  d.XResNum /= n;
  d.YResNum /= n;
  BecomeGrey(d, photometric);
  GreyRamp(photometric == 0);
  store::ImageEnd = store::ImageStart + height * width;
  SeekImageEnd();
  return true;
}

bool ColourToGrey(store::ImageDescRecord& d) {
  const bool rgb =
      d.Photometric == 2 && d.SamplesPerPixel == 3 && d.BitsPerSample == 8 && d.Planes <= 1;
  const bool palette = d.Photometric == 3 && d.SamplesPerPixel == 1 &&
                       (d.BitsPerSample == 1 || d.BitsPerSample == 2 || d.BitsPerSample == 4 ||
                        d.BitsPerSample == 8);
  if (!rgb && !palette) {
    store::LastErrorText = "Bilddatenformat nicht unterstützt"_cp437.Str();
    return false;
  }
  // The palette entries' grey rounds the exact sum.
  std::array<uint8_t, 256> entry;
  for (int v = 0; v < 256; ++v) entry[v] = PaletteGrey(store::Palette[static_cast<size_t>(v)]);
  // Rows of 8-bit samples shrink or keep their size and are rewritten in
  // place; packed palette rows grow, so they go behind the image.
  const bool inPlace = d.BitsPerSample == 8;
  const int64_t start = inPlace ? store::ImageStart : NewImageStart();
  std::vector<uint8_t> row(static_cast<size_t>(d.BytesPerRow));
  std::vector<uint8_t> out(static_cast<size_t>(d.Width) + 8);
  UnpackTable table;
  BuildUnpackTable(d.BitsPerSample, table);
  for (int32_t y = 0; y < d.Height; ++y) {
    store::ProgressHook(y, d.Height - 1);
    if (!ReadImageBytes(store::ImageStart + int64_t{y} * d.BytesPerRow, row.data(),
                        static_cast<uint32_t>(row.size())))
      return ReadFailed();
    if (rgb) {
      RgbRowToGrey(row.data(), out.data(), d.Width);
    } else {
      if (d.BitsPerSample == 8) {
        std::copy(row.begin(), row.end(), out.begin());
      } else {
        UnpackRow(row.data(), out.data(), table, d.BitsPerSample, d.BytesPerRow);
      }
      for (int32_t x = 0; x < d.Width; ++x)
        out[static_cast<size_t>(x)] = entry[out[static_cast<size_t>(x)]];
    }
    if (!WriteImageBytes(start + int64_t{y} * d.Width, out.data(), static_cast<uint32_t>(d.Width)))
      return NoMemory();
  }
  store::ImageStart = static_cast<int32_t>(start);
  store::ImageEnd = static_cast<int32_t>(start + int64_t{d.Height} * d.Width);
  BecomeGrey(d, 1);
  GreyRamp(false);
  SeekImageEnd();
  return true;
}

bool ToTrueColour(store::ImageDescRecord& d) {
  if (d.SamplesPerPixel != 1 || (d.BitsPerSample != 1 && d.BitsPerSample != 2 &&
                                 d.BitsPerSample != 4 && d.BitsPerSample != 8)) {
    store::LastErrorText = "Bilddatenformat nicht unterstützt"_cp437.Str();
    return false;
  }
  const int64_t rowSize = int64_t{d.Width} * 3;
  if (rowSize > 65535) return NoMemory();
  const int64_t start = NewImageStart();
  if (start + rowSize * d.Height > INT32_MAX) return NoMemory();
  std::vector<uint8_t> row(static_cast<size_t>(d.BytesPerRow));
  std::vector<uint8_t> out(static_cast<size_t>(rowSize) + 24);
  UnpackTable table;
  BuildUnpackTable(d.BitsPerSample, table);
  for (int32_t y = 0; y < d.Height; ++y) {
    store::ProgressHook(y, d.Height - 1);
    if (!ReadImageBytes(store::ImageStart + int64_t{y} * d.BytesPerRow, row.data(),
                        static_cast<uint32_t>(row.size())))
      return ReadFailed();
    if (d.BitsPerSample == 8) {
      std::copy(row.begin(), row.end(), out.begin());
    } else {
      UnpackRow(row.data(), out.data(), table, d.BitsPerSample, d.BytesPerRow);
    }
    PaletteToRgb(out.data(), d.Width, store::Palette);
    if (!WriteImageBytes(start + y * rowSize, out.data(), static_cast<uint32_t>(rowSize)))
      return NoMemory();
  }
  store::ImageStart = static_cast<int32_t>(start);
  store::ImageEnd = static_cast<int32_t>(start + rowSize * d.Height);
  d.BytesPerRow = static_cast<int32_t>(rowSize);
  d.Photometric = 2;
  d.SamplesPerPixel = 3;
  d.BitsPerSample = 8;
  d.Planes = 1;
  d.MaxSampleValue = 255;
  SeekImageEnd();
  return true;
}

}  // namespace process
