#include "formats/jpeg_idct.h"

#include <array>
#include <cmath>
#include <vector>

namespace formats {
namespace {

// Column weights of the second pass: 8192 x C(v)/2 x cos((2y+1)v pi/16).
constexpr int kWeightShift = 13;
// Sums are kept in eighths, weights in 8192ths: samples in 65536ths.
constexpr int kOutShift = 16;
constexpr int32_t kOutBias = (128 << kOutShift) + (1 << (kOutShift - 1));

double Basis(int u, int x) {
  const double c = u == 0 ? std::sqrt(0.5) : 1.0;
  return c / 2 * std::cos((2 * x + 1) * u * M_PI / 16);
}

const std::array<std::array<int16_t, 8>, 8> kWeights = [] {
  std::array<std::array<int16_t, 8>, 8> w{};  // [v][y]
  for (int v = 0; v < 8; ++v) {
    for (int y = 0; y < 4; ++y) {
      w[v][y] = static_cast<int16_t>(std::lround(Basis(v, y) * (1 << kWeightShift)));
      // Exactly symmetric (even v) or antisymmetric (odd v) about the middle.
      w[v][7 - y] = static_cast<int16_t>(v % 2 == 0 ? w[v][y] : -w[v][y]);
    }
  }
  return w;
}();

uint8_t Clamp(int32_t sum) { return static_cast<uint8_t>(std::clamp(sum >> kOutShift, 0, 255)); }

}  // namespace

void BuildJpegProductTable(int16_t* table) {
  // Computed once; every header part copies it into its heap block.
  static const std::vector<int16_t> products = [] {
    std::vector<int16_t> p(kJpegProductEntries);
    for (int u = 0; u < 8; ++u) {
      for (int index = 0; index < 512; ++index) {
        const int q = index - 256;
        const double value = q == 0 ? 0.0 : 4.0 * q + 1.5;
        for (int x = 0; x < 8; ++x) {
          p[(u * 512 + index) * 8 + x] = static_cast<int16_t>(std::lround(8 * value * Basis(u, x)));
        }
      }
    }
    return p;
  }();
  std::copy(products.begin(), products.end(), table);
}

uint8_t JpegDcSample(int16_t dcSum) { return Clamp(kWeights[0][0] * dcSum + kOutBias); }

void TransformJpegColumnsPortable(const int16_t* sums, uint8_t* out, int stride) {
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      int32_t s = kOutBias;
      for (int v = 0; v < 8; ++v) s += kWeights[v][y] * sums[v * 8 + x];
      out[y * stride + x] = Clamp(s);
    }
  }
}

#if defined(__SSE2__)
namespace {

// Two weights side by side for pmaddwd: (v0, y) in the low half of each
// 32-bit lane, (v1, y) in the high half.
__m128i WeightPair(int v0, int v1, int y) {
  const uint32_t pair = static_cast<uint16_t>(kWeights[v0][y]) |
                        static_cast<uint32_t>(static_cast<uint16_t>(kWeights[v1][y])) << 16;
  return _mm_set1_epi32(static_cast<int32_t>(pair));
}

struct PairedWeights {
  // [y][pair]: pairs (0,2), (4,6) of the even rows, (1,3), (5,7) of the odd.
  __m128i w[4][4];
  PairedWeights() {
    for (int y = 0; y < 4; ++y) {
      w[y][0] = WeightPair(0, 2, y);
      w[y][1] = WeightPair(4, 6, y);
      w[y][2] = WeightPair(1, 3, y);
      w[y][3] = WeightPair(5, 7, y);
    }
  }
};

const PairedWeights kPaired;

inline void StoreRow(__m128i lo, __m128i hi, uint8_t* out) {
  const __m128i bias = _mm_set1_epi32(kOutBias);
  lo = _mm_srai_epi32(_mm_add_epi32(lo, bias), kOutShift);
  hi = _mm_srai_epi32(_mm_add_epi32(hi, bias), kOutShift);
  const __m128i words = _mm_packs_epi32(lo, hi);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

}  // namespace

void TransformJpegColumns(const int16_t* sums, uint8_t* out, int stride) {
  auto row = [sums](int v) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 8 * v));
  };
  const __m128i r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  const __m128i r4 = row(4), r5 = row(5), r6 = row(6), r7 = row(7);
  // Rows paired for pmaddwd, columns 0..3 (lo) and 4..7 (hi).
  const __m128i p02l = _mm_unpacklo_epi16(r0, r2), p02h = _mm_unpackhi_epi16(r0, r2);
  const __m128i p46l = _mm_unpacklo_epi16(r4, r6), p46h = _mm_unpackhi_epi16(r4, r6);
  const __m128i p13l = _mm_unpacklo_epi16(r1, r3), p13h = _mm_unpackhi_epi16(r1, r3);
  const __m128i p57l = _mm_unpacklo_epi16(r5, r7), p57h = _mm_unpackhi_epi16(r5, r7);
  for (int y = 0; y < 4; ++y) {
    const __m128i* w = kPaired.w[y];
    // Even rows are symmetric, odd rows antisymmetric about the middle:
    // sample row y is even + odd, row 7 - y even - odd.
    const __m128i el = _mm_add_epi32(_mm_madd_epi16(p02l, w[0]), _mm_madd_epi16(p46l, w[1]));
    const __m128i eh = _mm_add_epi32(_mm_madd_epi16(p02h, w[0]), _mm_madd_epi16(p46h, w[1]));
    const __m128i ol = _mm_add_epi32(_mm_madd_epi16(p13l, w[2]), _mm_madd_epi16(p57l, w[3]));
    const __m128i oh = _mm_add_epi32(_mm_madd_epi16(p13h, w[2]), _mm_madd_epi16(p57h, w[3]));
    StoreRow(_mm_add_epi32(el, ol), _mm_add_epi32(eh, oh), out + y * stride);
    StoreRow(_mm_sub_epi32(el, ol), _mm_sub_epi32(eh, oh), out + (7 - y) * stride);
  }
}
#else
void TransformJpegColumns(const int16_t* sums, uint8_t* out, int stride) {
  TransformJpegColumnsPortable(sums, out, stride);
}
#endif

}  // namespace formats
