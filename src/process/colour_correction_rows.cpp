#include "process/colour_correction_rows.h"

#include <algorithm>

#include "process/colour_correction_avx2.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUOLL_HAVE_AVX2_LINES 1
#endif

namespace process {
namespace {

// Images smaller than this are not worth building the pair tables for.
constexpr int64_t kPairTableMinimum = 1 << 20;

int16_t Saturate16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

#ifdef QUOLL_HAVE_AVX2_LINES
// 96 bytes (32 pixels) per step: three vectors of 32 bytes, each widened
// within its 128-bit lanes into a low and a high half of sixteen 16-bit
// values, so that packing the halves again restores the byte order. The
// byte a 16-bit lane holds, and so its channel, follows from the widening.
constexpr size_t kLineStep = 96;

int LaneByte(int half, int lane) { return (lane < 8 ? 0 : 16) + (half == 1 ? 8 : 0) + lane % 8; }

// Sixteen 16-bit values through their lines.
__attribute__((target("avx2"), always_inline)) inline __m256i LineValues(
    __m256i values, __m256i slope, __m256i offset, __m256i low, __m256i high) {
  const __m256i x = _mm256_sub_epi16(values, _mm256_set1_epi16(128));
  // (x * slope) >> 8 from the two halves of the 32-bit product; it fits 16
  // bits since |x| <= 128.
  const __m256i product = _mm256_or_si256(_mm256_slli_epi16(_mm256_mulhi_epi16(x, slope), 8),
                                          _mm256_srli_epi16(_mm256_mullo_epi16(x, slope), 8));
  const __m256i sum = _mm256_adds_epi16(product, offset);
  return _mm256_min_epi16(_mm256_max_epi16(sum, low), high);
}

__attribute__((target("avx2"))) size_t MapLinesAvx2(uint8_t* p, size_t count,
                                                    const RgbRowMapper::Line* lines) {
  __m256i slope[6], offset[6], low[6], high[6];
  for (int k = 0; k < 3; ++k)
    for (int half = 0; half < 2; ++half) {
      alignas(32) int16_t s[16], o[16], l[16], h[16];
      for (int j = 0; j < 16; ++j) {
        const RgbRowMapper::Line& line = lines[(32 * k + LaneByte(half, j)) % 3];
        s[j] = line.slope, o[j] = line.offset, l[j] = line.low, h[j] = line.high;
      }
      const int v = 2 * k + half;
      slope[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(s));
      offset[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(o));
      low[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(l));
      high[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(h));
    }
  const __m256i zero = _mm256_setzero_si256();
  const size_t done = count / kLineStep * kLineStep;
  for (size_t at = 0; at < done; at += kLineStep) {
    for (int k = 0; k < 3; ++k) {
      __m256i* q = reinterpret_cast<__m256i*>(p + at + 32 * k);
      const __m256i in = _mm256_loadu_si256(q);
      const int v = 2 * k;
      const __m256i lo =
          LineValues(_mm256_unpacklo_epi8(in, zero), slope[v], offset[v], low[v], high[v]);
      const __m256i hi = LineValues(_mm256_unpackhi_epi8(in, zero), slope[v + 1], offset[v + 1],
                                    low[v + 1], high[v + 1]);
      _mm256_storeu_si256(q, _mm256_packus_epi16(lo, hi));
    }
  }
  return done;
}

#endif

}  // namespace

uint8_t RgbRowMapper::Line::At(int i) const {
  const int product = (i - 128) * slope >> 8;
  return static_cast<uint8_t>(std::clamp<int>(Saturate16(product + offset), low, high));
}

RgbRowMapper::RgbRowMapper(const std::array<ChannelTable, 3>& tables,
                           const std::array<ChannelCorrection, 3>& values, int64_t imageBytes)
    : tables_(tables) {
  byLines_ = true;
  for (int c = 0; c < 3; ++c) {
    const ChannelCorrection& v = values[c];
    const int16_t low = static_cast<int16_t>(std::clamp<int>(v.min, 0, 255));
    const int16_t high = static_cast<int16_t>(std::clamp<int>(v.max, 0, 255));
    lines_[c] = {v.contrast, Saturate16(128 + v.brightness), low, std::max(low, high)};
    // The line is used only where it gives the table exactly (a table read
    // from a file need not be the one its values make).
    for (int i = 0; i < 256 && byLines_; ++i)
      byLines_ = lines_[c].At(i) == tables[c][static_cast<size_t>(i)];
  }
#ifdef QUOLL_HAVE_AVX2_LINES
  if (byLines_ && !HaveAvx2()) byLines_ = false;
#else
  byLines_ = false;
#endif
  if (byLines_) return;
  if (HaveAvx2()) {
    sameTables_ = tables[0] == tables[1] && tables[1] == tables[2];
    for (const ChannelTable& t : tables) shuffles_.emplace_back(t);
    return;
  }
  if (imageBytes < kPairTableMinimum) return;
  pairs_.resize(3 * 65536);
  for (int start = 0; start < 3; ++start) {
    const ChannelTable& first = tables_[static_cast<size_t>(2 * start % 3)];
    const ChannelTable& second = tables_[static_cast<size_t>((2 * start + 1) % 3)];
    for (int v = 0; v < 65536; ++v)
      pairs_[static_cast<size_t>(start) * 65536 + static_cast<size_t>(v)] =
          static_cast<uint16_t>(first[v & 255] | second[v >> 8] << 8);
  }
}

void RgbRowMapper::Map(uint8_t* bytes, size_t count) const {
  size_t done = 0;
#ifdef QUOLL_HAVE_AVX2_LINES
  if (byLines_) done = MapLinesAvx2(bytes, count, lines_.data());
#endif
  if (!shuffles_.empty()) done = MapTablesAvx2(bytes, count, shuffles_.data(), sameTables_);
  if (!pairs_.empty()) {
    done = count / 6 * 6;
    MapByPairs(bytes, done);
  }
  MapByTables(bytes + done, count - done);
}

void RgbRowMapper::MapByPairs(uint8_t* p, size_t count) const {
  const uint16_t* rg = pairs_.data();
  const uint16_t* br = rg + 65536;
  const uint16_t* gb = br + 65536;
  for (size_t at = 0; at < count; at += 6, p += 6) {
    const uint16_t a = rg[p[0] | p[1] << 8], b = br[p[2] | p[3] << 8], c = gb[p[4] | p[5] << 8];
    p[0] = static_cast<uint8_t>(a), p[1] = static_cast<uint8_t>(a >> 8);
    p[2] = static_cast<uint8_t>(b), p[3] = static_cast<uint8_t>(b >> 8);
    p[4] = static_cast<uint8_t>(c), p[5] = static_cast<uint8_t>(c >> 8);
  }
}

void RgbRowMapper::MapByTables(uint8_t* p, size_t count) const {
  const ChannelTable &r = tables_[0], &g = tables_[1], &b = tables_[2];
  for (size_t at = 0; at + 3 <= count; at += 3, p += 3) {
    p[0] = r[p[0]];
    p[1] = g[p[1]];
    p[2] = b[p[2]];
  }
}

ChromaMapper::ChromaMapper(int factor) : luma_(BuildLumaTables(7)), factor_(factor) {
  for (int c = 0; c < 256; ++c) scaled_[static_cast<size_t>(c)] = c * factor >> 8;
  for (int y = 0; y < 3 * 256; ++y) grey_[static_cast<size_t>(y)] = y * (256 - factor) >> 8;
  if (!HaveAvx2()) return;
  // The 16-bit products of the vector code hold for a luminance up to 256.
  int greatest = 0;
  for (const auto& t : luma_.t) greatest += *std::max_element(t.begin(), t.end());
  if (greatest > 256) return;
  for (const auto& t : luma_.t) {
    ChannelTable bytes;
    for (size_t v = 0; v < 256; ++v) bytes[v] = static_cast<uint8_t>(t[v]);
    shuffles_.emplace_back(bytes);
  }
}

void ChromaMapper::Map(uint8_t* bytes, size_t count) const {
  size_t done = 0;
  if (!shuffles_.empty()) done = MapChromaAvx2(bytes, count, shuffles_.data(), factor_);
  MapByTables(bytes + done, count - done);
}

void ChromaMapper::MapByTables(uint8_t* p, size_t count) const {
  const auto &lr = luma_.t[0], &lg = luma_.t[1], &lb = luma_.t[2];
  for (size_t at = 0; at + 3 <= count; at += 3, p += 3) {
    // Each luminance share is at most its input, so the sum stays below 768.
    const int32_t grey = grey_[static_cast<size_t>(lr[p[0]] + lg[p[1]] + lb[p[2]])];
    for (int c = 0; c < 3; ++c)
      p[c] = static_cast<uint8_t>(std::clamp(scaled_[p[c]] + grey, 0, 255));
  }
}

}  // namespace process
