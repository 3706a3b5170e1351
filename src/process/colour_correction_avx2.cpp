#include "process/colour_correction_avx2.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUOLL_HAVE_AVX2_KERNELS 1
#endif

namespace process {

ShuffleTable::ShuffleTable(const std::array<uint8_t, 256>& table) {
  for (int k = 0; k < 16; ++k)
    for (int i = 0; i < 32; ++i) piece[k][i] = table[static_cast<size_t>(16 * k + i % 16)];
}

#ifdef QUOLL_HAVE_AVX2_KERNELS

bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

namespace {

// The byte shuffles that sort 48 interleaved bytes (three 16-byte vectors)
// into 16 red, 16 green and 16 blue bytes, and back. Each 128-bit lane of a
// step holds one such group, so the masks repeat in both lanes.
struct SortMasks {
  alignas(32) uint8_t toPlane[3][3][32];   // [channel][source vector]
  alignas(32) uint8_t toPixels[3][3][32];  // [target vector][channel]
  SortMasks() {
    for (int ch = 0; ch < 3; ++ch)
      for (int v = 0; v < 3; ++v)
        for (int i = 0; i < 32; ++i) {
          const int j = i % 16;
          const int source = 3 * j + ch;
          toPlane[ch][v][i] = static_cast<uint8_t>(source / 16 == v ? source % 16 : 0x80);
          const int at = 16 * v + j;
          toPixels[v][ch][i] = static_cast<uint8_t>(at % 3 == ch ? at / 3 : 0x80);
        }
  }
};

const SortMasks& Masks() {
  static const SortMasks masks;
  return masks;
}

__attribute__((target("avx2"), always_inline)) inline __m256i Load(const uint8_t* m) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
}

// Vector v of a step holds bytes 16v .. 16v + 15 of both 48-byte groups.
__attribute__((target("avx2"), always_inline)) inline void LoadStep(const uint8_t* p,
                                                                    __m256i (&v)[3]) {
  for (int k = 0; k < 3; ++k)
    v[k] = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48 + 16 * k)), 1);
}

__attribute__((target("avx2"), always_inline)) inline void StoreStep(uint8_t* p,
                                                                     const __m256i (&v)[3]) {
  for (int k = 0; k < 3; ++k) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * k), _mm256_castsi256_si128(v[k]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 48 + 16 * k),
                     _mm256_extracti128_si256(v[k], 1));
  }
}

__attribute__((target("avx2"), always_inline)) inline void Sort(const SortMasks& m,
                                                                const __m256i (&in)[3],
                                                                __m256i (&out)[3], bool toPlanes) {
  for (int a = 0; a < 3; ++a) {
    __m256i r = _mm256_setzero_si256();
    for (int b = 0; b < 3; ++b)
      r = _mm256_or_si256(
          r, _mm256_shuffle_epi8(in[b], Load(toPlanes ? m.toPlane[a][b] : m.toPixels[a][b])));
    out[a] = r;
  }
}

// 32 bytes through a table: the sixteen pieces looked up by the low nibble,
// then chosen by the bits of the high nibble, pairwise from bit 4 up.
__attribute__((target("avx2"), always_inline)) inline __m256i Lookup(__m256i x,
                                                                     const ShuffleTable& t) {
  const __m256i low = _mm256_and_si256(x, _mm256_set1_epi8(0x0F));
  __m256i s[16];
  for (int k = 0; k < 16; ++k) s[k] = _mm256_shuffle_epi8(Load(t.piece[k]), low);
  // The byte blend follows bit 7 of each mask byte; shifting 16-bit lanes
  // brings bit 4 + level there without crossing into the next byte's bit 7.
  for (int level = 0, n = 16; level < 4; ++level, n /= 2) {
    const __m256i choose = level == 3 ? x : _mm256_slli_epi16(x, 3 - level);
    for (int j = 0; j < n / 2; ++j) s[j] = _mm256_blendv_epi8(s[2 * j], s[2 * j + 1], choose);
  }
  return s[0];
}

}  // namespace

__attribute__((target("avx2"))) size_t MapTablesAvx2(uint8_t* p, size_t count,
                                                     const ShuffleTable* tables, bool same) {
  const size_t done = count / kAvx2Step * kAvx2Step;
  if (same) {
    for (size_t at = 0; at < done; at += 32) {
      __m256i* q = reinterpret_cast<__m256i*>(p + at);
      _mm256_storeu_si256(q, Lookup(_mm256_loadu_si256(q), tables[0]));
    }
    return done;
  }
  const SortMasks& masks = Masks();
  for (size_t at = 0; at < done; at += kAvx2Step) {
    __m256i v[3], plane[3];
    LoadStep(p + at, v);
    Sort(masks, v, plane, true);
    for (int c = 0; c < 3; ++c) plane[c] = Lookup(plane[c], tables[c]);
    Sort(masks, plane, v, false);
    StoreStep(p + at, v);
  }
  return done;
}

namespace {

// Sixteen 16-bit channel values with the chrominance: floor(c * f / 256) +
// grey, with f = high * 256 + low split so that every product fits 16 bits.
__attribute__((target("avx2"), always_inline)) inline __m256i Scale(__m256i c, __m256i high,
                                                                    __m256i low) {
  return _mm256_add_epi16(_mm256_mullo_epi16(c, high),
                          _mm256_srli_epi16(_mm256_mullo_epi16(c, low), 8));
}

}  // namespace

__attribute__((target("avx2"))) size_t MapChromaAvx2(uint8_t* p, size_t count,
                                                     const ShuffleTable* luma, int factor) {
  const size_t done = count / kAvx2Step * kAvx2Step;
  const SortMasks& masks = Masks();
  // floor(x * g / 256) for g = 256 - f < 0 too: g = gHigh * 256 + gLow with
  // gLow in 0 .. 255 and the arithmetic shift giving floor.
  const int g = 256 - factor;
  const __m256i fHigh = _mm256_set1_epi16(static_cast<int16_t>(factor >> 8));
  const __m256i fLow = _mm256_set1_epi16(static_cast<int16_t>(factor & 255));
  const __m256i gHigh = _mm256_set1_epi16(static_cast<int16_t>(g >> 8));
  const __m256i gLow = _mm256_set1_epi16(static_cast<int16_t>(g & 255));
  const __m256i zero = _mm256_setzero_si256();
  for (size_t at = 0; at < done; at += kAvx2Step) {
    __m256i v[3], plane[3];
    LoadStep(p + at, v);
    Sort(masks, v, plane, true);
    __m256i half[2][3], share[2][3];
    for (int c = 0; c < 3; ++c) {
      const __m256i y = Lookup(plane[c], luma[c]);
      half[0][c] = _mm256_unpacklo_epi8(plane[c], zero);
      half[1][c] = _mm256_unpackhi_epi8(plane[c], zero);
      share[0][c] = _mm256_unpacklo_epi8(y, zero);
      share[1][c] = _mm256_unpackhi_epi8(y, zero);
    }
    for (int k = 0; k < 2; ++k) {
      const __m256i y = _mm256_add_epi16(_mm256_add_epi16(share[k][0], share[k][1]), share[k][2]);
      const __m256i grey = Scale(y, gHigh, gLow);
      for (int c = 0; c < 3; ++c)
        half[k][c] = _mm256_add_epi16(Scale(half[k][c], fHigh, fLow), grey);
    }
    // Packing with unsigned saturation is the clamp to 0 .. 255.
    for (int c = 0; c < 3; ++c) plane[c] = _mm256_packus_epi16(half[0][c], half[1][c]);
    Sort(masks, plane, v, false);
    StoreStep(p + at, v);
  }
  return done;
}

#else

bool HaveAvx2() { return false; }
size_t MapTablesAvx2(uint8_t*, size_t, const ShuffleTable*, bool) { return 0; }
size_t MapChromaAvx2(uint8_t*, size_t, const ShuffleTable*, int) { return 0; }

#endif

}  // namespace process
