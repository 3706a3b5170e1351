// The inverse DCT of the JPEG decoder. Each dequantised coefficient v is
// limited to a quarter in -256..255 (index (v + 1024) div 4, clamped to
// 0..511). The transform is separable: the first pass adds, for every
// coefficient that is not zero, one row of eight precomputed products of
// the product table to the sums of its coefficient row; the second pass
// turns the eight sums of each column into the eight samples with 16-bit
// multiplies, level-shifted by 128 and clamped to 0..255.
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace formats {

// 8 frequencies x 512 quarter values x 8 positions of 16-bit products.
constexpr uint32_t kJpegProductEntries = 8 * 512 * 8;
constexpr uint32_t kJpegProductTableBytes = kJpegProductEntries * 2;

// Fills the table: entry (u, index, x) is 8 x q x C(u)/2 x cos((2x+1)u pi/16)
// rounded, where q stands for the dequantised values that share the index:
// 0 for index 256, otherwise the middle of its four values.
void BuildJpegProductTable(int16_t* table);

inline int JpegQuarterIndex(int32_t v) { return std::clamp((v + 1024) >> 2, 0, 511); }

// Eight 16-bit sums or products as one vector of the compiler's. Unlike the
// intrinsics' type it aliases only 16-bit integers, so the bit reader's
// state can stay in registers while the sums are stored; any alignment.
typedef int16_t JpegRow __attribute__((vector_size(16), aligned(2)));

// Sets the 64 first-pass sums of a block to zero.
inline void ClearJpegSums(int16_t* sums) {
  // Eight plain stores: as a loop it becomes a slow string instruction.
  JpegRow* rows = reinterpret_cast<JpegRow*>(sums);
  rows[0] = rows[1] = rows[2] = rows[3] = rows[4] = rows[5] = rows[6] = rows[7] = JpegRow{};
}

// Adds the products of coefficient (u, index) to the eight sums of its row.
inline void AddJpegProducts(int16_t* rowSums, const int16_t* table, int u, int index) {
  *reinterpret_cast<JpegRow*>(rowSums) +=
      *reinterpret_cast<const JpegRow*>(table + (u * 512 + index) * 8);
}

// The second pass: 8 rows of 8 sums (row v holds the first pass of
// coefficient row v) into 8 x 8 samples at `stride`.
void TransformJpegColumns(const int16_t* sums, uint8_t* out, int stride);
// The same with plain integer code; gives exactly the same samples.
void TransformJpegColumnsPortable(const int16_t* sums, uint8_t* out, int stride);
// The sample of a block whose only coefficient is its DC term, from the
// first-pass sum of that term.
uint8_t JpegDcSample(int16_t dcSum);

}  // namespace formats
