// The RGB row loop against the plain table lookup it stands for: corrections
// that are straight lines (computed with vectors), ones with a gamma and
// arbitrary tables (looked up by shuffles), and the chrominance against the
// per-pixel rule, each on runs of many lengths so that the vector steps and
// the tails are both met.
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
      if (VectorsThere()) {
        EXPECT_TRUE(line ? mapper.ByLines() : mapper.ByShuffles()) << round;
      }
      const std::vector<uint8_t> want = Lookup(bytes, tables);
      mapper.Map(bytes.data(), bytes.size());
      ASSERT_EQ(bytes, want) << "round " << round << ", " << pixels << " pixels";
    }
  }
}

// Tables that no values make, as a correction file may hold: random, each
// channel its own or all three one (which skips sorting by channel), and
// tables that reverse or pick single bits, so that every sixteen-entry
// piece and every choice by the high bits is met.
TEST(RgbRowMapper, LooksUpArbitraryTables) {
  std::mt19937 random(5);
  const std::array<ChannelCorrection, 3> neutral{};
  for (int round = 0; round < 8; ++round) {
    std::array<ChannelTable, 3> tables;
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 256; ++i) {
        const uint8_t r = static_cast<uint8_t>(random());
        tables[c][static_cast<size_t>(i)] = round == 0   ? static_cast<uint8_t>(255 - i)
                                            : round == 1 ? static_cast<uint8_t>(i & (16 << c))
                                                         : r;
      }
    if (round % 3 == 2) tables[1] = tables[2] = tables[0];
    std::vector<uint8_t> bytes(3 * 70001);
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<uint8_t>(i < 768 ? i / 3 : random());
    const RgbRowMapper mapper(tables, neutral, static_cast<int64_t>(bytes.size()));
    if (VectorsThere()) {
      EXPECT_TRUE(mapper.ByShuffles());
    }
    for (size_t length : {size_t{93}, size_t{96}, size_t{99}, bytes.size()}) {
      std::vector<uint8_t> got(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
      const std::vector<uint8_t> want = Lookup(got, tables);
      mapper.Map(got.data(), got.size());
      ASSERT_EQ(got, want) << "round " << round << ", " << length << " bytes";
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
  // Every value in each channel, and the extremes of the sums.
  for (size_t i = 3; i < 3 * 257; ++i) bytes[i] = static_cast<uint8_t>(i / 3 + 85 * (i % 3));
  bytes[3 * 300] = bytes[3 * 300 + 1] = bytes[3 * 300 + 2] = 0;
  bytes[3 * 301] = 255, bytes[3 * 301 + 1] = 0, bytes[3 * 301 + 2] = 0;
  for (int factor : {0, 1, 15, 100, 255, 257, 300, 4096, 32511, 32512}) {
    // Lengths that end inside, at and behind a vector step.
    for (size_t length : {size_t{93}, size_t{96}, bytes.size()}) {
      std::vector<uint8_t> want(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
      std::vector<uint8_t> got = want;
      for (size_t i = 0; i < want.size(); i += 3)
        ApplyChroma(want[i], want[i + 1], want[i + 2], factor, luma);
      const ChromaMapper mapper(factor);
      if (VectorsThere()) {
        EXPECT_TRUE(mapper.ByVectors());
      }
      mapper.Map(got.data(), got.size());
      ASSERT_EQ(got, want) << factor << ", " << length << " bytes";
    }
  }
}

}  // namespace
}  // namespace process
