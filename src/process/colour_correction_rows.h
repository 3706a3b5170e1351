// The pixel loop of the permanent correction of RGB rows: each byte of an
// interleaved R, G, B run through the table of its channel. Tables that are
// a straight line between clamps (no gamma) are computed with vector
// arithmetic instead of looked up; other tables are looked up with byte
// shuffles where the CPU has AVX2, else two bytes at a time. The plain
// lookup is the reference every faster path must equal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "process/colour_correction.h"
#include "process/colour_correction_avx2.h"

namespace process {

class RgbRowMapper {
 public:
  // The tables of red, green and blue and the values they were built from;
  // imageBytes tells how much is to be mapped (lookup tables of pairs pay
  // off only for large images).
  RgbRowMapper(const std::array<ChannelTable, 3>& tables,
               const std::array<ChannelCorrection, 3>& values, int64_t imageBytes);

  // count bytes from the first byte of a pixel (a multiple of 3).
  void Map(uint8_t* bytes, size_t count) const;

  // The line t[i] = clamp(((i - 128) * slope >> 8) + offset, low, high),
  // with the sum saturated to 16 bits, as the vector code computes it.
  struct Line {
    int16_t slope = 256, offset = 128, low = 0, high = 255;
    uint8_t At(int i) const;
  };
  // True when the tables are such lines and the vector code is used.
  bool ByLines() const { return byLines_; }
  // True when other tables are looked up with byte shuffles.
  bool ByShuffles() const { return !shuffles_.empty(); }

 private:
  void MapByPairs(uint8_t* bytes, size_t count) const;
  void MapByTables(uint8_t* bytes, size_t count) const;

  std::array<ChannelTable, 3> tables_;
  std::array<Line, 3> lines_;
  bool byLines_ = false;
  std::vector<ShuffleTable> shuffles_;
  bool sameTables_ = false;
  // Two bytes at once, for pairs starting on red, blue and green.
  std::vector<uint16_t> pairs_;
};

// The chrominance factor on interleaved R, G, B bytes, as ApplyChroma with
// the luminance of all three channels gives it, through tables.
class ChromaMapper {
 public:
  explicit ChromaMapper(int factor);
  void Map(uint8_t* bytes, size_t count) const;
  // True when the vector code is used.
  bool ByVectors() const { return !shuffles_.empty(); }

 private:
  void MapByTables(uint8_t* bytes, size_t count) const;

  LumaTables luma_;
  int factor_;
  std::vector<ShuffleTable> shuffles_;   // the luminance tables
  std::array<int32_t, 256> scaled_{};    // c x factor >> 8
  std::array<int32_t, 3 * 256> grey_{};  // Y x (256 - factor) >> 8
};

}  // namespace process
