#include "display/render_convert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "display/render_dither.h"
#include "process/stretch_row.h"

namespace display {

namespace {

// The cube index bits each component value gives at each dither position,
// in place, so that a row of RGB pixels takes three table reads per pixel
// and their OR. A position's three tables lie together: red, green, blue.
struct CubeTables {
  uint8_t levels[16][3 * 256];
  CubeTables() {
    for (int p = 0; p < 16; ++p) {
      for (int v = 0; v < 256; ++v) {
        const uint8_t c = static_cast<uint8_t>(v);
        levels[p][v] = DitherCube332(c, 0, 0, p & 3, p >> 2) & 0xE0;
        levels[p][256 + v] = DitherCube332(0, c, 0, p & 3, p >> 2) & 0x1C;
        levels[p][512 + v] = DitherCube332(0, 0, c, p & 3, p >> 2) & 0x03;
      }
    }
  }
};

const CubeTables& Cube() {
  static const CubeTables tables;
  return tables;
}

// Where pixel i of a row lies: in order, or at the byte offset a column
// map gives (a stretch done while converting).
struct InOrder {
  const uint8_t* row;
  const uint8_t* operator()(int32_t i) const { return row + 3 * i; }
};
// One piece of a mapped source row: pixel i lies at byte columns[i] - base
// of bytes, of which limit may be read.
struct Mapped {
  const uint8_t* bytes;
  const int32_t* columns;
  int32_t base = 0;
  int32_t limit = 0;
  const uint8_t* operator()(int32_t i) const { return bytes + (columns[i] - base); }
  // Pixel i may be loaded as a 4-byte word.
  bool Word(int32_t i) const { return columns[i] - base + 4 <= limit; }
};

// RGB pixels to cube indices. Pixels four apart share a dither position, so
// the row goes in groups of four with the four positions' tables at hand.
template <typename Pixel>
void RgbRowToCube(int x, int y, int32_t count, Pixel pixel, uint8_t* out) {
  const CubeTables& cube = Cube();
  const uint8_t* levels[4];
  for (int k = 0; k < 4; ++k) levels[k] = cube.levels[DitherPosition(x + k, y)];
  auto index = [](const uint8_t* t, const uint8_t* c) {
    return static_cast<uint8_t>(t[c[0]] | t[256 + c[1]] | t[512 + c[2]]);
  };
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    out[i] = index(levels[0], pixel(i));
    out[i + 1] = index(levels[1], pixel(i + 1));
    out[i + 2] = index(levels[2], pixel(i + 2));
    out[i + 3] = index(levels[3], pixel(i + 3));
  }
  for (; i < count; ++i) out[i] = index(levels[i & 3], pixel(i));
}

#if defined(__x86_64__) && defined(__GNUC__)
// The vector extensions the converters may use, asked once.
bool HaveSsse3() {
  static const bool have = __builtin_cpu_supports("ssse3");
  return have;
}
bool HaveSse41() {
  static const bool have = __builtin_cpu_supports("sse4.1");
  return have;
}
bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}
// AVX-512 with byte lanes and byte permutations.
bool HaveAvx512Vbmi() {
  static const bool have = __builtin_cpu_supports("avx512f") &&
                           __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vbmi");
  return have;
}

#define QUOLL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Pixels from the first of groups on, each group from the 128 bytes at its
// start in one piece by one two-register permutation, stored through a byte
// mask as exactly its pixels; up to the first group that ends past end or
// whose 128 bytes leave the piece. Returns the pixels done.
QUOLL_AVX512 int32_t GatherGroupsAvx512(const RgbColumnMap::Group* group,
                                        const RgbColumnMap::Group* last, int32_t end,
                                        const Mapped& piece, uint8_t* out) {
  int32_t done = group->first;
  for (; group != last; ++group) {
    const int32_t at = group->start - piece.base;
    if (at < 0 || at + 128 > piece.limit || group->first + group->count > end) break;
    const uint8_t* p = piece.bytes + at;
    __builtin_prefetch(p + 512);  // a few groups on: the loads wait on memory
    const __m512i pixels = _mm512_permutex2var_epi8(
        _mm512_loadu_si512(p), _mm512_load_si512(group->index), _mm512_loadu_si512(p + 64));
    _mm512_mask_storeu_epi8(out + 3 * group->first, (__mmask64{1} << (3 * group->count)) - 1,
                            pixels);
    done = group->first + group->count;
  }
  return done;
}

// Pixels i..i + 3 loaded as 4-byte words into one register and packed to
// their 12 bytes, followed by four zero bytes.
__attribute__((target("sse4.1"))) inline __m128i FourPixels(const Mapped& pixel, int32_t i,
                                                            __m128i order) {
  int w[4];
  for (int k = 0; k < 4; ++k) std::memcpy(&w[k], pixel(i + k), 4);
  return _mm_shuffle_epi8(_mm_setr_epi32(w[0], w[1], w[2], w[3]), order);
}

// Pixels begin..end of one piece, four at a time; each 16-byte store ends in
// four bytes that the next pixels overwrite, so a block is taken only where
// the store ends inside the output row of count pixels. Returns where it
// stopped.
__attribute__((target("sse4.1"))) int32_t GatherRgbSse41(int32_t begin, int32_t end, int32_t count,
                                                         Mapped pixel, bool blueFirst,
                                                         uint8_t* out) {
  const __m128i order = blueFirst
                            ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                            : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int32_t i = begin;
  // Two blocks in one step keep more loads under way.
  for (; i + 8 <= end && i + 10 <= count && pixel.Word(i + 7); i += 8) {
    const __m128i low = FourPixels(pixel, i, order), high = FourPixels(pixel, i + 4, order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i + 12), high);
  }
  for (; i + 4 <= end && i + 6 <= count && pixel.Word(i + 3); i += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i), FourPixels(pixel, i, order));
  }
  return i;
}

#endif

// Pixels begin..end of an output row of count pixels from one piece. A
// pixel whose word lies in the piece is loaded and stored as one, its last
// byte overwritten by the next pixel; the others go byte by byte.
void GatherPiece(int32_t begin, int32_t end, int32_t count, Mapped pixel, bool blueFirst,
                 uint8_t* __restrict out) {
  int32_t i = begin;
  if constexpr (std::endian::native == std::endian::little) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (HaveSse41()) i = GatherRgbSse41(i, end, count, pixel, blueFirst, out);
#endif
    for (; i < end && i + 2 <= count && pixel.Word(i); ++i) {
      uint32_t rgb;  // red in the low byte
      std::memcpy(&rgb, pixel(i), 4);
      const uint32_t v = blueFirst ? __builtin_bswap32(rgb) >> 8 : rgb;
      std::memcpy(out + 3 * i, &v, 4);
    }
  }
  const int red = blueFirst ? 2 : 0;
  for (; i < end; ++i) {
    const uint8_t* c = pixel(i);
    out[3 * i + red] = c[0];
    out[3 * i + 1] = c[1];
    out[3 * i + 2 - red] = c[2];
  }
}

// Mapped RGB pixels in screen order, exactly 3 * count bytes: those of each
// piece from it, a pixel whose bytes the two pieces share from both.
// As GatherPiece, through the map's groups of pixels where it has them: the
// pixels before the first group that starts in begin..end, the groups that
// lie in the piece, then the rest.
void GatherPieceGrouped(int32_t begin, int32_t end, int32_t count, const Mapped& pixel,
                        const RgbColumnMap& map, bool blueFirst, uint8_t* __restrict out) {
  int32_t i = begin;
#if defined(__x86_64__) && defined(__GNUC__)
  if (const auto* groups = map.GroupsFor(blueFirst)) {
    const RgbColumnMap::Group* last = groups->data() + groups->size();
    const RgbColumnMap::Group* group = std::partition_point(
        groups->data(), last, [&](const RgbColumnMap::Group& g) { return g.first < begin; });
    if (group != last && group->first < end) {
      GatherPiece(begin, group->first, count, pixel, blueFirst, out);
      i = GatherGroupsAvx512(group, last, end, pixel, out);
    }
  }
#else
  (void)map;
#endif
  GatherPiece(i, end, count, pixel, blueFirst, out);
}

void GatherRgb(int32_t count, const SplitRow& row, const RgbColumnMap& map, bool blueFirst,
               uint8_t* __restrict out) {
  const int32_t* columns = map.columns();
  const auto split = static_cast<int32_t>(row.firstBytes);
  const Mapped first{row.first, columns, 0, split};
  if (!row.second) {
    GatherPieceGrouped(0, count, count, first, map, blueFirst, out);
    return;
  }
  // The column map rises, so the pixels of each piece lie together.
  const int32_t* end = columns + count;
  const int32_t* shared =
      std::partition_point(columns, end, [&](int32_t c) { return c + 3 <= split; });
  const int32_t* second = std::partition_point(shared, end, [&](int32_t c) { return c < split; });
  const auto k1 = static_cast<int32_t>(shared - columns),
             k2 = static_cast<int32_t>(second - columns);
  GatherPieceGrouped(0, k1, count, first, map, blueFirst, out);
  const int red = blueFirst ? 2 : 0;
  for (int32_t i = k1; i < k2; ++i) {
    uint8_t c[3];
    for (int b = 0; b < 3; ++b) {
      const int32_t at = columns[i] + b;
      c[b] = at < split ? row.first[at] : row.second[at - split];
    }
    out[3 * i + red] = c[0];
    out[3 * i + 1] = c[1];
    out[3 * i + 2 - red] = c[2];
  }
  GatherPieceGrouped(k2, count, count,
                     Mapped{row.second, columns, split, static_cast<int32_t>(row.secondBytes)}, map,
                     blueFirst, out);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four pixels per byte shuffle; 16 bytes are loaded and stored at 12-byte
// steps, so the last four stored are the next group's first, stored
// unchanged. Each group is loaded before the store that overlaps it, so the
// row may be converted in place without a load waiting on that store.
// Loads stay inside the row: a group starts only where 16 bytes remain.
__attribute__((target("ssse3"))) int32_t SwapRedBlueSsse3(int32_t count, const uint8_t* row,
                                                          uint8_t* out) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
  auto load = [row](int32_t i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * i));
  };
  if (count < 6) return 0;
  int32_t i = 0;
  __m128i next = load(0);
  for (; i + 10 <= count; i += 4) {
    const __m128i v = next;
    next = load(i + 4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i), _mm_shuffle_epi8(v, order));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i), _mm_shuffle_epi8(next, order));
  return i + 4;
}

// Red and blue exchanged in blocks of 32 pixels (96 bytes, six 16-byte
// chunks, no pixel crossing a block's edge): each byte of the first or last
// component is taken from two bytes on or back, which the chunk and its
// neighbour give through a byte align. A block is loaded whole before it is
// stored, so the row may be converted in place. Returns the pixels done.
struct SwapMasks {
  // [register][byte]: chunk j = 2 * register + lane; byte q of it is
  // component (j + q) mod 3.
  alignas(32) uint8_t first[3][32];
  alignas(32) uint8_t last[3][32];
  SwapMasks() {
    for (int r = 0; r < 3; ++r)
      for (int b = 0; b < 32; ++b) {
        const int component = (2 * r + b / 16 + b % 16) % 3;
        first[r][b] = component == 0 ? 0xFF : 0;
        last[r][b] = component == 2 ? 0xFF : 0;
      }
  }
};

__attribute__((target("avx2"))) int32_t SwapRedBlueAvx2(int32_t count, const uint8_t* row,
                                                        uint8_t* out) {
  static const SwapMasks masks;
  __m256i first[3], last[3];
  for (int r = 0; r < 3; ++r) {
    first[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(masks.first[r]));
    last[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(masks.last[r]));
  }
  int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const uint8_t* p = row + 3 * i;
    __m256i x[3];
    for (int r = 0; r < 3; ++r)
      x[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * r));
    // The chunks after and before each lane's (the block's own ends are
    // never read: no pixel crosses them).
    const __m256i after[3] = {_mm256_permute2x128_si256(x[0], x[1], 0x21),
                              _mm256_permute2x128_si256(x[1], x[2], 0x21),
                              _mm256_permute2x128_si256(x[2], x[2], 0x01)};
    const __m256i before[3] = {_mm256_permute2x128_si256(x[0], x[0], 0x00), after[0], after[1]};
    for (int r = 0; r < 3; ++r) {
      const __m256i ahead = _mm256_alignr_epi8(after[r], x[r], 2);     // byte + 2
      const __m256i behind = _mm256_alignr_epi8(x[r], before[r], 14);  // byte - 2
      const __m256i swapped =
          _mm256_blendv_epi8(_mm256_blendv_epi8(x[r], ahead, first[r]), behind, last[r]);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 3 * i + 32 * r), swapped);
    }
  }
  return i;
}

// The bytes of v in the order index gives. The merging form with every lane
// taken: the plain one starts from an undefined register, which GCC 12 warns
// of.
QUOLL_AVX512 inline __m512i PermuteBytes(__m512i v, __m512i index) {
  return _mm512_mask_permutexvar_epi8(v, ~__mmask64{0}, index, v);
}

// Red and blue exchanged 21 pixels (63 bytes) at a time by one byte
// permutation of 64 bytes: the 64th, the next group's first, is stored
// unchanged. Each group is loaded before the store that overlaps it, so the
// row may be converted in place; the last group, of up to 21 pixels, is
// loaded and stored through a byte mask, so that nothing outside the row is
// touched. Converts the whole row.
struct SwapPermutation {
  alignas(64) uint8_t index[64];
  SwapPermutation() {
    for (int b = 0; b < 63; ++b) index[b] = static_cast<uint8_t>(b - b % 3 + 2 - b % 3);
    index[63] = 63;
  }
};

QUOLL_AVX512 void SwapRedBlueAvx512(int32_t count, const uint8_t* row, uint8_t* out) {
  static const SwapPermutation permutation;
  const __m512i index = _mm512_load_si512(permutation.index);
  int32_t i = 0;
  if (count >= 22) {  // a whole group loads 64 bytes, a pixel beyond its 21
    __m512i next = _mm512_loadu_si512(row);
    for (; i + 43 <= count; i += 21) {
      const __m512i v = next;
      next = _mm512_loadu_si512(row + 3 * i + 63);
      _mm512_storeu_si512(out + 3 * i, PermuteBytes(v, index));
    }
    _mm512_storeu_si512(out + 3 * i, PermuteBytes(next, index));
    i += 21;
  }
  if (i < count) {  // at most 21 pixels are left
    const __mmask64 bytes = (__mmask64{1} << (3 * (count - i))) - 1;
    const __m512i v = _mm512_maskz_loadu_epi8(bytes, row + 3 * i);
    _mm512_mask_storeu_epi8(out + 3 * i, bytes, PermuteBytes(v, index));
  }
}

// The byte shuffles that gather one component of 16 RGB pixels from the
// three 16-byte parts of their 48 bytes (80h: a lane the part does not give).
struct ComponentShuffles {
  alignas(16) uint8_t mask[3][3][16];  // [component][part][lane]
  ComponentShuffles() {
    for (int c = 0; c < 3; ++c)
      for (int part = 0; part < 3; ++part)
        for (int lane = 0; lane < 16; ++lane) {
          const int at = 3 * lane + c - 16 * part;
          mask[c][part][lane] = at >= 0 && at < 16 ? static_cast<uint8_t>(at) : 0x80;
        }
  }
};

// The dithered cube index of 16 pixels at a time, the formula of
// DitherCube332 in byte lanes: (v + 1) >> 3 is (v >> 3) + (v & 7 == 7),
// (v + 2) >> 2 is (v >> 2) + bit 1 of v. Returns the pixels done.
__attribute__((target("ssse3"))) int32_t RgbRowToCubeSsse3(int x, int y, int32_t count,
                                                           const uint8_t* row, uint8_t* out) {
  static const ComponentShuffles shuffles;
  alignas(16) uint8_t dither[16];
  for (int k = 0; k < 16; ++k) dither[k] = kDitherT32[DitherPosition(x + k, y)];
  const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(dither));
  const __m128i d2 = _mm_add_epi8(d, d);
  auto mask = [&](int c, int part) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(shuffles.mask[c][part]));
  };
  auto shiftRight = [](__m128i v, int n) {
    return _mm_and_si128(_mm_srli_epi16(v, n), _mm_set1_epi8(static_cast<char>(0xFF >> n)));
  };
  const __m128i seven = _mm_set1_epi8(7), one = _mm_set1_epi8(1);
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const uint8_t* p = row + 3 * i;
    const __m128i part[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32))};
    __m128i v[3];
    for (int c = 0; c < 3; ++c)
      v[c] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(part[0], mask(c, 0)),
                                       _mm_shuffle_epi8(part[1], mask(c, 1))),
                          _mm_shuffle_epi8(part[2], mask(c, 2)));
    auto level = [&](__m128i c) {  // (c + d - ((c + 1) >> 3)) >> 5, in bytes
      const __m128i eighth =
          _mm_sub_epi8(shiftRight(c, 3), _mm_cmpeq_epi8(_mm_and_si128(c, seven), seven));
      return shiftRight(_mm_sub_epi8(_mm_add_epi8(c, d), eighth), 5);
    };
    const __m128i quarter =
        _mm_add_epi8(shiftRight(v[2], 2), _mm_and_si128(shiftRight(v[2], 1), one));
    const __m128i blue = shiftRight(_mm_sub_epi8(_mm_add_epi8(v[2], d2), quarter), 6);
    const __m128i index = _mm_or_si128(
        _mm_or_si128(_mm_slli_epi16(level(v[0]), 5), _mm_slli_epi16(level(v[1]), 2)), blue);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), index);
  }
  return i;
}

// The byte permutations that gather one component of 64 RGB pixels from
// their 192 bytes: the first from the first 128 bytes, the second, for the
// lanes it marks, from the last 64.
struct ComponentPermutations {
  alignas(64) uint8_t low[3][64];
  alignas(64) uint8_t high[3][64];
  uint64_t highLanes[3] = {};
  ComponentPermutations() {
    for (int c = 0; c < 3; ++c)
      for (int lane = 0; lane < 64; ++lane) {
        const int at = 3 * lane + c;
        low[c][lane] = static_cast<uint8_t>(at < 128 ? at : 0);
        high[c][lane] = static_cast<uint8_t>(at < 128 ? 0 : at - 128);
        if (at >= 128) highLanes[c] |= uint64_t{1} << lane;
      }
  }
};

// Bytes shifted right by n.
QUOLL_AVX512 inline __m512i ShiftBytesRight(__m512i v, int n) {
  return _mm512_and_si512(_mm512_srli_epi16(v, n), _mm512_set1_epi8(static_cast<char>(0xFF >> n)));
}

// The red or green level of the cube, (c + d - ((c + 1) >> 3)) >> 5.
QUOLL_AVX512 inline __m512i CubeLevel(__m512i c, __m512i d) {
  const __m512i seven = _mm512_set1_epi8(7);
  const __m512i third = ShiftBytesRight(c, 3);
  const __mmask64 sevens = _mm512_cmpeq_epi8_mask(_mm512_and_si512(c, seven), seven);
  const __m512i eighth = _mm512_mask_add_epi8(third, sevens, third, _mm512_set1_epi8(1));
  return ShiftBytesRight(_mm512_sub_epi8(_mm512_add_epi8(c, d), eighth), 5);
}

// The dithered cube index of 64 pixels at a time, as RgbRowToCubeSsse3
// works it out for 16. Returns the pixels done.
QUOLL_AVX512 int32_t RgbRowToCubeAvx512(int x, int y, int32_t count, const uint8_t* row,
                                        uint8_t* out) {
  static const ComponentPermutations permutations;
  alignas(64) uint8_t dither[64];
  for (int k = 0; k < 64; ++k) dither[k] = kDitherT32[DitherPosition(x + k, y)];
  const __m512i d = _mm512_load_si512(dither);
  const __m512i d2 = _mm512_add_epi8(d, d);
  const __m512i one = _mm512_set1_epi8(1);
  int32_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const uint8_t* p = row + 3 * i;
    const __m512i part0 = _mm512_loadu_si512(p), part1 = _mm512_loadu_si512(p + 64),
                  part2 = _mm512_loadu_si512(p + 128);
    __m512i v[3];
    for (int c = 0; c < 3; ++c) {
      const __m512i low =
          _mm512_permutex2var_epi8(part0, _mm512_load_si512(permutations.low[c]), part1);
      v[c] = _mm512_mask_permutexvar_epi8(low, permutations.highLanes[c],
                                          _mm512_load_si512(permutations.high[c]), part2);
    }
    const __m512i quarter =
        _mm512_add_epi8(ShiftBytesRight(v[2], 2), _mm512_and_si512(ShiftBytesRight(v[2], 1), one));
    const __m512i blue = ShiftBytesRight(_mm512_sub_epi8(_mm512_add_epi8(v[2], d2), quarter), 6);
    const __m512i index = _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(CubeLevel(v[0], d), 5),
                                                          _mm512_slli_epi16(CubeLevel(v[1], d), 2)),
                                          blue);
    _mm512_storeu_si512(out + i, index);
  }
  return i;
}

#endif

// A row of RGB pixels to dithered cube indices: 64 or 16 pixels at a time
// where the processor can, the rest through the tables.
void DitherRgbRowToCube(int x, int y, int32_t count, const uint8_t* row, uint8_t* out) {
  int32_t done = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  if (HaveAvx512Vbmi()) done = RgbRowToCubeAvx512(x, y, count, row, out);
  if (HaveSsse3()) done += RgbRowToCubeSsse3(x + done, y, count - done, row + 3 * done, out + done);
#endif
  RgbRowToCube(x + done, y, count - done, InOrder{row + 3 * done}, out + done);
}

// RGB to BGR, two pixels per 64-bit word where the row goes on far enough:
// the word's last two bytes are the next pair's first, written again then.
// Every step stores the bytes it does not swap unchanged, so row and out
// may be the same.
void SwapRedBlue(int32_t count, const uint8_t* row, uint8_t* out) {
  int32_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  if (HaveAvx512Vbmi()) {
    SwapRedBlueAvx512(count, row, out);
    return;
  }
  if (HaveAvx2()) i = SwapRedBlueAvx2(count, row, out);
  if (HaveSsse3()) i += SwapRedBlueSsse3(count - i, row + 3 * i, out + 3 * i);
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 3 <= count; i += 2) {
      uint64_t v;
      std::memcpy(&v, row + 3 * i, 8);
      v = (v & 0xFFFF00FF0000FF00u) | ((v >> 16) & 0x00000000FF0000FFu) |
          ((v << 16) & 0x0000FF0000FF0000u);
      std::memcpy(out + 3 * i, &v, 8);
    }
  }
  for (; i < count; ++i) {
    const uint8_t red = row[3 * i], green = row[3 * i + 1], blue = row[3 * i + 2];
    out[3 * i] = blue;
    out[3 * i + 1] = green;
    out[3 * i + 2] = red;
  }
}

// The palette index of pixel i of a 1-, 4- or 8-bit row.
inline uint8_t IndexOf(const uint8_t* row, int imageBits, int32_t i) {
  switch (imageBits) {
    case 1:
      return (row[i >> 3] >> (7 - (i & 7))) & 1;
    case 4:
      return (i & 1) ? row[i >> 1] & 0x0F : row[i >> 1] >> 4;
    default:
      return row[i];
  }
}

// Packs count pixels, first in bit 7; white(i) decides each bit.
template <typename White>
int32_t PackBits(int32_t count, uint8_t* out, White white) {
  const int32_t bytes = (count + 7) / 8;
  std::memset(out, 0, bytes);
  for (int32_t i = 0; i < count; ++i) {
    if (white(i)) out[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
  }
  return bytes;
}

// Packs count pixels two per byte, first in the high nibble.
template <typename Index>
int32_t PackNibbles(int32_t count, uint8_t* out, Index index) {
  const int32_t bytes = (count + 1) / 2;
  for (int32_t i = 0; i + 1 < count; i += 2) {
    out[i >> 1] = static_cast<uint8_t>((index(i) << 4) | index(i + 1));
  }
  if (count & 1) out[count >> 1] = static_cast<uint8_t>(index(count - 1) << 4);
  return bytes;
}

// Writes count pixels of a deep screen (15, 16 or 24 bits) from colour(i),
// which yields a pointer to R, G, B.
template <typename Colour>
int32_t PackDeep(const RowConversion& how, int x, int y, int32_t count, uint8_t* out,
                 Colour colour) {
  if (how.screenBits == 24) {
    const int red = how.blueFirst ? 2 : 0;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* c = colour(i);
      out[3 * i + red] = c[0];
      out[3 * i + 1] = c[1];
      out[3 * i + 2 - red] = c[2];
    }
    return 3 * count;
  }
  const bool sixteen = how.screenBits == 16;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* c = colour(i);
    const uint16_t w = sixteen ? DitherPack16(c[0], c[1], c[2], x + i, y)
                               : DitherPack15(c[0], c[1], c[2], x + i, y);
    out[2 * i] = static_cast<uint8_t>(w);
    out[2 * i + 1] = static_cast<uint8_t>(w >> 8);
  }
  return 2 * count;
}

ConvertedRow ConvertIndexedRow(const RowConversion& how, int x, int y, int32_t count,
                               const uint8_t* row, uint8_t* out) {
  const int bits = how.imageBits;
  const uint8_t* palette = how.conversionPalette;
  auto colour = [&](int32_t i) { return palette + 3 * IndexOf(row, bits, i); };
  switch (how.screenBits) {
    case 1:
      if (bits == 1) return {RowForm::kBits, row, (count + 7) / 8};
      return {RowForm::kBits, out, PackBits(count, out, [&](int32_t i) {
                const uint8_t* c = colour(i);
                return DitherBlackWhite(c[0], c[1], c[2], x + i, y);
              })};
    case 4:
      if (bits == 1) return {RowForm::kBits, row, (count + 7) / 8};
      if (bits == 4) return {RowForm::kNibbles, row, (count + 1) / 2};
      return {RowForm::kNibbles, out, PackNibbles(count, out, [&](int32_t i) {
                const uint8_t* c = colour(i);
                return DitherEightColours(c[0], c[1], c[2], x + i, y);
              })};
    case 8: {
      if (bits == 8) return {RowForm::kPacked, row, count};
      int32_t i = 0;
      if (how.expansion) {
        // Whole source bytes through the expansion table.
        const int perByte = bits == 1 ? 8 : 2;
        const int32_t whole = count / perByte;
        for (int32_t b = 0; b < whole; ++b) {
          std::memcpy(out + b * perByte, how.expansion + 8 * row[b], perByte);
        }
        i = whole * perByte;
      }
      for (; i < count; ++i) out[i] = IndexOf(row, bits, i);
      return {RowForm::kPacked, out, count};
    }
    default:
      return {RowForm::kPacked, out, PackDeep(how, x, y, count, out, colour)};
  }
}

ConvertedRow ConvertRgbRow(const RowConversion& how, int x, int y, int32_t count,
                           const uint8_t* row, uint8_t* out) {
  auto colour = [&](int32_t i) { return row + 3 * i; };
  switch (how.screenBits) {
    case 1:
      return {RowForm::kBits, out, PackBits(count, out, [&](int32_t i) {
                const uint8_t* c = colour(i);
                return DitherBlackWhite(c[0], c[1], c[2], x + i, y);
              })};
    case 4:
      return {RowForm::kNibbles, out, PackNibbles(count, out, [&](int32_t i) {
                const uint8_t* c = colour(i);
                return DitherEightColours(c[0], c[1], c[2], x + i, y);
              })};
    case 8:
      DitherRgbRowToCube(x, y, count, row, out);
      return {RowForm::kPacked, out, count};
    case 24:
      if (!how.blueFirst) return {RowForm::kPacked, row, 3 * count};
      SwapRedBlue(count, row, out);
      return {RowForm::kPacked, out, 3 * count};
    default:
      return {RowForm::kPacked, out, PackDeep(how, x, y, count, out, colour)};
  }
}

}  // namespace

bool ConvertsInPlace(const RowConversion& how) {
  return (how.imageBits == 8 && how.screenBits == 8) ||
         (how.imageBits == 24 && how.screenBits == 24);
}

void ConvertInPlace(const RowConversion& how, int32_t count, uint8_t* row) {
  if (how.imageBits == 24 && how.blueFirst) SwapRedBlue(count, row, row);
}

void ConvertInPlaceRow(const RowConversion& how, int32_t count, const SplitRow& row, uint8_t* out) {
  const uint32_t bytes = static_cast<uint32_t>(count) * (how.imageBits == 24 ? 3 : 1);
  const uint32_t firstBytes = row.second ? row.firstBytes : bytes;
  if (!(how.imageBits == 24 && how.blueFirst)) {
    std::memcpy(out, row.first, firstBytes);
    if (row.second) std::memcpy(out + firstBytes, row.second, bytes - firstBytes);
    return;
  }
  // Whole pixels of each piece swapped from it; a pixel the pieces share
  // is put together from both.
  const auto whole = static_cast<int32_t>(firstBytes / 3);
  SwapRedBlue(whole, row.first, out);
  if (!row.second) return;
  int32_t done = whole;
  uint32_t skip = 0;
  if (const uint32_t part = firstBytes % 3; part != 0) {
    uint8_t c[3];
    for (uint32_t b = 0; b < 3; ++b)
      c[b] = b < part ? row.first[3 * whole + b] : row.second[b - part];
    SwapRedBlue(1, c, out + 3 * done);
    ++done;
    skip = 3 - part;
  }
  SwapRedBlue(count - done, row.second + skip, out + 3 * done);
}

bool ConvertsMappedRgb(int screenBits) { return screenBits == 8 || screenBits == 24; }

ConvertedRow ConvertMappedRgbRow(const RowConversion& how, int x, int y, int32_t count,
                                 const SplitRow& row, const RgbColumnMap& map, uint8_t* out,
                                 uint8_t* scratch) {
  if (count <= 0) return {RowForm::kPacked, out, 0};
  if (how.screenBits == 8) {
    // Gathered in order first, then dithered.
    GatherRgb(count, row, map, false, scratch);
    DitherRgbRowToCube(x, y, count, scratch, out);
    return {RowForm::kPacked, out, count};
  }
  GatherRgb(count, row, map, how.blueFirst, out);
  return {RowForm::kPacked, out, 3 * count};
}

RgbColumnMap::RgbColumnMap(int32_t oldCount, int32_t newCount, const RowConversion& how) {
  columns_.resize(static_cast<size_t>(newCount));
  for (int32_t k = 0; k < newCount; ++k)
    columns_[k] = 3 * process::StretchSourcePixel(k, oldCount, newCount);
#if defined(__x86_64__) && defined(__GNUC__)
  if (!HaveAvx512Vbmi()) return;
  // Gathered in screen order on 24-bit screens, red first for the dither.
  groupsBlueFirst_ = how.screenBits == 24 && how.blueFirst;
  constexpr int32_t kMostPixels = 21, kWindowBytes = 128;
  for (int32_t k = 0; k < newCount;) {
    Group& g = groups_.emplace_back();
    g.start = columns_[k];
    g.first = k;
    while (k < newCount && g.count < kMostPixels && columns_[k] + 3 - g.start <= kWindowBytes) {
      ++g.count;
      ++k;
    }
    for (int b = 0; b < 3 * g.count; ++b) {
      const int component = groupsBlueFirst_ ? 2 - b % 3 : b % 3;
      g.index[b] = static_cast<uint8_t>(columns_[g.first + b / 3] - g.start + component);
    }
  }
  // Pixels far apart make groups too small to gain on loading them singly.
  constexpr int32_t kFewestPixelsOnAverage = 4;
  if (static_cast<int64_t>(groups_.size()) * kFewestPixelsOnAverage > newCount) groups_.clear();
#else
  (void)how;
#endif
}

void BuildExpansionTable(int imageBits, uint8_t table[2048]) {
  for (int b = 0; b < 256; ++b) {
    uint8_t* entry = table + 8 * b;
    std::memset(entry, 0, 8);
    if (imageBits == 1) {
      for (int k = 0; k < 8; ++k) entry[k] = (b >> (7 - k)) & 1;
    } else {
      entry[0] = static_cast<uint8_t>(b >> 4);
      entry[1] = static_cast<uint8_t>(b & 0x0F);
    }
  }
}

ConvertedRow ConvertImageRow(const RowConversion& how, int x, int y, int32_t count,
                             const uint8_t* row, uint8_t* out) {
  if (count <= 0) return {RowForm::kPacked, out, 0};
  if (how.imageBits == 24) return ConvertRgbRow(how, x, y, count, row, out);
  return ConvertIndexedRow(how, x, y, count, row, out);
}

}  // namespace display
