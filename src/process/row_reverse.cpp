#include "process/row_reverse.h"

#include <algorithm>
#include <cstring>

namespace process {

const std::array<uint8_t, 256> kBitReversal = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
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
  for (int32_t i = 0; i + 1 < bytes; ++i)
    row[i] = static_cast<uint8_t>((row[i] << shift) | (row[i + 1] >> (8 - shift)));
  row[bytes - 1] = static_cast<uint8_t>(row[bytes - 1] << shift);
}

void ReverseRowBits(uint8_t* row, int32_t width, int bits) {
  if (width <= 0) return;
  const int32_t bytes = static_cast<int32_t>((int64_t{width} * bits + 7) / 8);
  const std::array<uint8_t, 256>& table = bits == 1 ? kBitReversal : kNibbleSwap;
  for (int32_t i = 0, j = bytes - 1; i <= j; ++i, --j) {
    const uint8_t left = row[i];
    row[i] = table[row[j]];
    row[j] = table[left];
  }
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
        const int from = 3 * (15 - b / 3) + b % 3;
        r.m[k][j][i] = static_cast<uint8_t>(from / 16 == j ? from % 16 : 0x80);
      }
  return r;
}
constexpr ReverseMasks kReverseMasks = MakeReverseMasks();

typedef char Bytes16 __attribute__((vector_size(16)));

__attribute__((target("ssse3"))) inline Bytes16 Shuffle(Bytes16 v, const uint8_t* mask) {
  Bytes16 m;
  std::memcpy(&m, mask, 16);
  return reinterpret_cast<Bytes16>(__builtin_ia32_pshufb128(reinterpret_cast<Bytes16>(v), m));
}

// 16 pixels reversed into `out`.
__attribute__((target("ssse3"))) inline void Reverse16(const uint8_t* in, uint8_t* out) {
  Bytes16 v[3];
  std::memcpy(v, in, 48);
  for (int k = 0; k < 3; ++k) {
    Bytes16 o = Shuffle(v[0], kReverseMasks.m[k][0]) | Shuffle(v[1], kReverseMasks.m[k][1]) |
                Shuffle(v[2], kReverseMasks.m[k][2]);
    std::memcpy(out + 16 * k, &o, 16);
  }
}

// Blocks of 16 pixels from both ends, each reversed and put at the other.
__attribute__((target("ssse3"))) int64_t SwapBlocksSsse3(uint8_t*& left, uint8_t*& right,
                                                         int64_t pairs) {
  int64_t done = 0;
  for (; done + 16 <= pairs; done += 16) {
    uint8_t a[48], b[48];
    Reverse16(left, a);
    Reverse16(right - 48, b);
    std::memcpy(left, b, 48);
    std::memcpy(right - 48, a, 48);
    left += 48;
    right -= 48;
  }
  return done;
}

const bool kHaveSsse3 = __builtin_cpu_supports("ssse3");
#endif

}  // namespace

void ReverseRowRgb(uint8_t* row, int32_t count) {
  if (count < 2) return;
  uint8_t* left = row;
  uint8_t* right = row + 3 * static_cast<int64_t>(count);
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
