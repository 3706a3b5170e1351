// AVX2 kernels of the RGB correction loop: arbitrary 256-entry byte tables
// looked up sixteen entries at a time with byte shuffles, and the
// chrominance computed on 16-bit lanes. Each kernel maps whole steps of 96
// bytes (32 pixels) and returns how many bytes it mapped; the caller maps
// the rest with the scalar loop. Callers check HaveAvx2() first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace process {

bool HaveAvx2();

constexpr size_t kAvx2Step = 96;

// A 256-entry table as sixteen 16-entry pieces, each repeated in both
// 128-bit lanes, ready for the byte shuffle.
struct ShuffleTable {
  alignas(32) uint8_t piece[16][32];
  explicit ShuffleTable(const std::array<uint8_t, 256>& table);
};

// Each byte of interleaved R, G, B through the table of its channel. When
// `same` is set the three tables are one and the bytes need no sorting by
// channel.
size_t MapTablesAvx2(uint8_t* bytes, size_t count, const ShuffleTable* tables, bool same);

// The chrominance factor on interleaved R, G, B with the luminance shares
// looked up in their tables (whose maxima sum to at most 256, so that the
// 16-bit products cannot overflow).
size_t MapChromaAvx2(uint8_t* bytes, size_t count, const ShuffleTable* luma, int factor);

}  // namespace process
