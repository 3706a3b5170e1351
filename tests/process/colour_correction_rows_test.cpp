// The RGB row loop against the plain table lookup it stands for: corrections
// that are straight lines (computed with vectors) and ones with a gamma or
// a table that its values do not make (looked up), each on runs of many
// lengths so that the vector steps and the tails are both met.
#include "process/colour_correction_rows.h"

#include <gtest/gtest.h>

#include <random>

namespace process {
namespace {

std::vector<uint8_t> Lookup(std::vector<uint8_t> bytes, const std::array<ChannelTable, 3>& t) {
  for (size_t i = 0; i + 3 <= bytes.size(); i += 3)
    for (int c = 0; c < 3; ++c) bytes[i + c] = t[c][bytes[i + c]];
  return bytes;
}

bool VectorsThere() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

TEST(RgbRowMapper, GivesTheTablesForEveryCorrection) {
  std::mt19937 random(11);
  const ChannelCorrection extremes[] = {
      {},
      {32767, 32767, 0, 255, 1.0f},
      {-32768, -32768, 0, 255, 1.0f},
      {-256, 0, 0, 255, 1.0f},
      {512, -40, 30, 200, 1.0f},
      {0, 100, 0, 255, 1.0f},
      {300, 20, -50, 400, 1.0f},  // clamps outside the byte range, as a file may hold
      {256, 0, 0, 255, 2.0f},
      {200, 8, 10, 240, 0.45f},
  };
  for (int round = 0; round < 60; ++round) {
    std::array<ChannelCorrection, 3> values;
    for (ChannelCorrection& v : values) {
      if (round < 9) {
        v = extremes[static_cast<size_t>(round)];
      } else {
        v.contrast = static_cast<int16_t>(static_cast<int>(random() % 2048) - 1024);
        v.brightness = static_cast<int16_t>(static_cast<int>(random() % 600) - 300);
        v.min = static_cast<int16_t>(random() % 128);
        v.max = static_cast<int16_t>(128 + random() % 128);
        v.gamma = round % 3 == 0 ? 0.5f + static_cast<float>(random() % 100) / 40 : 1.0f;
      }
    }
    values[1] = round % 4 == 1 ? ChannelCorrection{} : values[1];
    std::array<ChannelTable, 3> tables;
    for (int c = 0; c < 3; ++c) tables[c] = BuildChannelTable(values[c]);
    for (size_t pixels :
         {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{1000}, size_t{350001}}) {
      std::vector<uint8_t> bytes(pixels * 3);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
      const RgbRowMapper mapper(tables, values, static_cast<int64_t>(bytes.size()));
      const bool line = values[0].gamma == 1.0f && values[2].gamma == 1.0f;
      if (line && VectorsThere()) {
        EXPECT_TRUE(mapper.ByLines()) << round;
      }
      const std::vector<uint8_t> want = Lookup(bytes, tables);
      mapper.Map(bytes.data(), bytes.size());
      ASSERT_EQ(bytes, want) << "round " << round << ", " << pixels << " pixels";
    }
  }
}

TEST(RgbRowMapper, ComputesOnlyTablesThatAreTheirValuesLine) {
  const std::array<ChannelCorrection, 3> values{ChannelCorrection{300, 10, 0, 255, 1.0f}, {}, {}};
  std::array<ChannelTable, 3> tables;
  for (int c = 0; c < 3; ++c) tables[c] = BuildChannelTable(values[c]);
  if (RgbRowMapper(tables, values, 0).ByLines()) {
    // A table read from a file that does not follow its values is looked up.
    tables[2][77] = 3;
    const RgbRowMapper mapper(tables, values, 0);
    EXPECT_FALSE(mapper.ByLines());
    std::vector<uint8_t> bytes(96, 77);
    mapper.Map(bytes.data(), bytes.size());
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[95], 3);
  }
  std::array<ChannelCorrection, 3> gamma = values;
  gamma[0].gamma = 2.0f;
  tables[0] = BuildChannelTable(gamma[0]);
  EXPECT_FALSE(RgbRowMapper(tables, gamma, 0).ByLines());
}

TEST(ChromaMapper, GivesWhatApplyChromaGivesEachPixel) {
  const LumaTables luma = BuildLumaTables(7);
  std::mt19937 random(3);
  std::vector<uint8_t> bytes(3 * 5000);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  bytes[0] = 255, bytes[1] = 255, bytes[2] = 255;
  for (int factor : {0, 1, 100, 255, 257, 300, 4096, 32512}) {
    std::vector<uint8_t> want = bytes, got = bytes;
    for (size_t i = 0; i < want.size(); i += 3)
      ApplyChroma(want[i], want[i + 1], want[i + 2], factor, luma);
    ChromaMapper(factor).Map(got.data(), got.size());
    EXPECT_EQ(got, want) << factor;
  }
}

}  // namespace
}  // namespace process
