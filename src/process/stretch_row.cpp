#include "process/stretch_row.h"

namespace process {

namespace {

// Calls take(k, source pixel) for every destination pixel k in an order that
// keeps in-place stretching safe: descending while enlarging (each written
// pixel lies at or right of every pixel still to be read), ascending while
// reducing (each written pixel lies at or left of every pixel still to be
// read). All arithmetic is incremental integer arithmetic.
template <typename Take>
void WalkMapping(int32_t oldCount, int32_t newCount, Take take) {
  if (newCount > oldCount) {
    // floor(k * old / new), k from new - 1 down; old < new, so each step
    // moves the source back by at most one pixel.
    int64_t product = static_cast<int64_t>(newCount - 1) * oldCount;
    int32_t source = static_cast<int32_t>(product / newCount);
    int32_t remainder = static_cast<int32_t>(product % newCount);
    for (int32_t k = newCount - 1; k >= 0; --k) {
      take(k, source);
      remainder -= oldCount;
      if (remainder < 0) {
        remainder += newCount;
        --source;
      }
    }
    return;
  }
  // ceil(k * old / new) = floor(k * old / new) + (remainder != 0).
  const int32_t wholeStep = oldCount / newCount;
  const int32_t partStep = oldCount % newCount;
  int32_t quotient = 0;
  int32_t remainder = 0;
  for (int32_t k = 0; k < newCount; ++k) {
    take(k, quotient + (remainder != 0 ? 1 : 0));
    quotient += wholeStep;
    remainder += partStep;
    if (remainder >= newCount) {
      remainder -= newCount;
      ++quotient;
    }
  }
}

bool Usable(int32_t oldCount, int32_t newCount) { return oldCount > 0 && newCount > 0; }

}  // namespace

int32_t StretchSourcePixel(int32_t k, int32_t oldCount, int32_t newCount) {
  const int64_t product = static_cast<int64_t>(k) * oldCount;
  if (newCount > oldCount) return static_cast<int32_t>(product / newCount);
  return static_cast<int32_t>((product + newCount - 1) / newCount);
}

int32_t StretchRow1(const uint8_t* source, uint8_t* destination, int32_t oldCount,
                    int32_t newCount) {
  if (!Usable(oldCount, newCount)) return 0;
  const bool descending = newCount > oldCount;
  uint8_t pending = 0;
  WalkMapping(oldCount, newCount, [&](int32_t k, int32_t s) {
    if ((source[s >> 3] >> (7 - (s & 7))) & 1) pending |= static_cast<uint8_t>(0x80 >> (k & 7));
    const bool byteComplete = descending ? (k & 7) == 0 : ((k & 7) == 7 || k == newCount - 1);
    if (byteComplete) {
      destination[k >> 3] = pending;
      pending = 0;
    }
  });
  return (newCount + 7) / 8;
}

int32_t StretchRow4(const uint8_t* source, uint8_t* destination, int32_t oldCount,
                    int32_t newCount) {
  if (!Usable(oldCount, newCount)) return 0;
  if (newCount < oldCount && oldCount % newCount != 0) oldCount = (oldCount + 1) & ~1;
  const bool descending = newCount > oldCount;
  uint8_t pending = 0;
  WalkMapping(oldCount, newCount, [&](int32_t k, int32_t s) {
    const uint8_t nibble = (s & 1) ? (source[s >> 1] & 0x0F) : (source[s >> 1] >> 4);
    pending |= (k & 1) ? nibble : static_cast<uint8_t>(nibble << 4);
    const bool byteComplete = descending ? (k & 1) == 0 : ((k & 1) == 1 || k == newCount - 1);
    if (byteComplete) {
      destination[k >> 1] = pending;
      pending = 0;
    }
  });
  return (newCount + 1) / 2;
}

int32_t StretchRow8(const uint8_t* source, uint8_t* destination, int32_t oldCount,
                    int32_t newCount) {
  if (!Usable(oldCount, newCount)) return 0;
  WalkMapping(oldCount, newCount, [&](int32_t k, int32_t s) { destination[k] = source[s]; });
  return newCount;
}

int32_t StretchRowRgb(const uint8_t* source, uint8_t* destination, int32_t oldCount,
                      int32_t newCount) {
  if (!Usable(oldCount, newCount)) return 0;
  WalkMapping(oldCount, newCount, [&](int32_t k, int32_t s) {
    const uint8_t* from = source + 3 * static_cast<int64_t>(s);
    uint8_t* to = destination + 3 * static_cast<int64_t>(k);
    const uint8_t r = from[0], g = from[1], b = from[2];
    to[0] = r;
    to[1] = g;
    to[2] = b;
  });
  return 3 * newCount;
}

}  // namespace process
