/*
 * Mirrors packed pixel rows in place. ReverseRow picks the routine by pixel size: 1- and 4-bit
 * rows are reversed bytewise through a lookup table and then realigned by ShiftRowLeft, while RGB
 * rows exchange pixel pairs from both ends towards the middle. Where the processor has SSSE3,
 * blocks of 16 pairs go first and the scalar loop takes over at the pointers they leave behind.
 */
#include "process/row_reverse.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>
#endif

namespace process {

const std::array<uint8_t, 256> kBitReversal = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    // Bit b lands at bit 7 - b, so 0x03 becomes 0xC0.
    for (int b = 0; b < 8; ++b)
      if (i & (1 << b)) r |= 0x80 >> b;
    t[i] = static_cast<uint8_t>(r);
  }
  return t;
}();

const std::array<uint8_t, 256> kNibbleSwap = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>((i << 4) | (i >> 4));
  return t;
}();

void ShiftRowLeft(uint8_t* row, int32_t bytes, int shift) {
  if (bytes <= 0 || shift <= 0 || shift >= 8) return;
  // Going left to right matters: row[i + 1] must still be unshifted when its top bits are taken
  // over.
  for (int32_t i = 0; i + 1 < bytes; ++i)
    row[i] = static_cast<uint8_t>((row[i] << shift) | (row[i + 1] >> (8 - shift)));
  row[bytes - 1] = static_cast<uint8_t>(row[bytes - 1] << shift);
}

void ReverseRowBits(uint8_t* row, int32_t width, int bits) {
  if (width <= 0) return;
  const int32_t bytes = static_cast<int32_t>((int64_t{width} * bits + 7) / 8);
  // Every depth but 1 gets the nibble table, so callers may pass only 1 or 4.
  const std::array<uint8_t, 256>& table = bits == 1 ? kBitReversal : kNibbleSwap;
  // With an odd byte count i and j meet on the middle byte, which still has to go through the
  // table; both writes then store the same value.
  for (int32_t i = 0, j = bytes - 1; i <= j; ++i, --j) {
    const uint8_t left = row[i];
    row[i] = table[row[j]];
    row[j] = table[left];
  }
  // Ten 1-bit pixels fill 2 bytes with 2 bits used in the last; after the reversal the 6 padding
  // bits lead the row, and a shift by 6 drops them.
  const int used = static_cast<int>((int64_t{width} * bits) % 8);
  if (used != 0) ShiftRowLeft(row, bytes, 8 - used);
}

void ReverseRow8(uint8_t* row, int32_t count) {
  if (count > 0) std::reverse(row, row + count);
}

namespace {

// Exchanges the pixels [left, left + 3n) and [right - 3n, right) end for end,
// one pixel at a time.
void SwapPixelsScalar(uint8_t* left, uint8_t* right, int64_t pairs) {
  for (int64_t i = 0; i < pairs; ++i) {
    // The right pointer stands one past the unswapped range, so it steps back before the copy.
    right -= 3;
    uint8_t pixel[3];
    std::memcpy(pixel, left, 3);
    std::memcpy(left, right, 3);
    std::memcpy(right, pixel, 3);
    left += 3;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Byte b of 16 reversed pixels (48 bytes) comes from byte 3 * (15 - b / 3)
// + b % 3 of the 16 source pixels; mask [k][j] picks the bytes of output
// register k held by input register j (0x80: none).
struct ReverseMasks {
  alignas(16) uint8_t m[3][3][16];
};
constexpr ReverseMasks MakeReverseMasks() {
  ReverseMasks r{};
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 16; ++i) {
        const int b = 16 * k + i;
        // Output byte 0 comes from source byte 45, the first byte of pixel 15: mask [0][2][0] is
        // 13, and masks [0][0][0] and [0][1][0] are 0x80.
        const int from = 3 * (15 - b / 3) + b % 3;
        r.m[k][j][i] = static_cast<uint8_t>(from / 16 == j ? from % 16 : 0x80);
      }
  return r;
}
constexpr ReverseMasks kReverseMasks = MakeReverseMasks();

// 16 pixels (three registers) reversed: output register k gathers its bytes
// from the three input registers.
__attribute__((target("ssse3"))) inline void Reverse16(const __m128i in[3], __m128i out[3],
                                                       const __m128i masks[3][3]) {
  // The shuffle writes zero wherever the mask byte is 0x80, so each output byte is set by exactly
  // one of the three shuffles and OR merges them.
  for (int k = 0; k < 3; ++k)
    out[k] = _mm_or_si128(
        _mm_or_si128(_mm_shuffle_epi8(in[0], masks[k][0]), _mm_shuffle_epi8(in[1], masks[k][1])),
        _mm_shuffle_epi8(in[2], masks[k][2]));
}

// Blocks of 16 pixels from both ends, each reversed and put at the other.
__attribute__((target("ssse3"))) int64_t SwapBlocksSsse3(uint8_t*& left, uint8_t*& right,
                                                         int64_t pairs) {
  __m128i masks[3][3];
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j)
      masks[k][j] = _mm_load_si128(reinterpret_cast<const __m128i*>(kReverseMasks.m[k][j]));
  int64_t done = 0;
  // At least 16 pairs left means at least 32 pixels between the pointers, so the two 48-byte
  // blocks cannot overlap.
  for (; done + 16 <= pairs; done += 16) {
    __m128i l[3], r[3], toLeft[3], toRight[3];
    uint8_t* rightBlock = right - 48;
    // Both blocks are loaded before either is stored, as each store overwrites the other side's
    // source.
    for (int k = 0; k < 3; ++k) {
      l[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + 16 * k));
      r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rightBlock + 16 * k));
    }
    Reverse16(r, toLeft, masks);
    Reverse16(l, toRight, masks);
    for (int k = 0; k < 3; ++k) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(left + 16 * k), toLeft[k]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rightBlock + 16 * k), toRight[k]);
    }
    left += 48;
    right -= 48;
  }
  return done;
}

// Tested at run time because only the functions marked with the target attribute are built for
// SSSE3.
const bool kHaveSsse3 = __builtin_cpu_supports("ssse3");
#endif

}  // namespace

void ReverseRowRgb(uint8_t* row, int32_t count) {
  if (count < 2) return;
  uint8_t* left = row;
  uint8_t* right = row + 3 * static_cast<int64_t>(count);
  // The middle pixel of an odd count stays put. For 35 pixels there are 17 pairs: one block of 16,
  // then one scalar pair.
  int64_t pairs = count / 2;
#if defined(__x86_64__) && defined(__GNUC__)
  if (kHaveSsse3) pairs -= SwapBlocksSsse3(left, right, pairs);
#endif
  SwapPixelsScalar(left, right, pairs);
}

void ReverseRow(uint8_t* row, int32_t width, int pixelBits) {
  switch (pixelBits) {
    case 1:
    case 4:
      ReverseRowBits(row, width, pixelBits);
      break;
    case 8:
      ReverseRow8(row, width);
      break;
    case 24:
      ReverseRowRgb(row, width);
      break;
    default:
      break;
  }
}

}  // namespace process
