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

void ReverseRowRgb(uint8_t* row, int32_t count) {
  uint8_t* left = row;
  uint8_t* right = row + 3 * (static_cast<int64_t>(count) - 1);
  for (; left < right; left += 3, right -= 3) {
    uint8_t pixel[3];
    std::memcpy(pixel, left, 3);
    std::memcpy(left, right, 3);
    std::memcpy(right, pixel, 3);
  }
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
