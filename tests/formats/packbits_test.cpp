#include <gtest/gtest.h>

#include "formats/packbits.h"

namespace formats {
namespace {

std::vector<uint8_t> Decode(const std::vector<uint8_t>& coded, uint32_t count, bool* ok = nullptr) {
  MemorySource source(coded);
  PackbitsReader reader(source);
  reader.Reset();
  std::vector<uint8_t> out(count, 0xEE);
  bool filled = reader.Fill(out.data(), count);
  if (ok) *ok = filled;
  return out;
}

TEST(Packbits, LiteralsRunsAndTheNoOperationByte) {
  // 2 literal bytes, 128 (no operation), a run of 3 x 0x55, one literal.
  std::vector<uint8_t> coded = {1, 'a', 'b', 128, 0xFE, 0x55, 0, 'z'};
  EXPECT_EQ(Decode(coded, 6), (std::vector<uint8_t>{'a', 'b', 0x55, 0x55, 0x55, 'z'}));
  // The longest run (-127: 128 copies) and literal (127: 128 bytes).
  std::vector<uint8_t> longRun = {0x81, 9};
  EXPECT_EQ(Decode(longRun, 128), std::vector<uint8_t>(128, 9));
  std::vector<uint8_t> longLiteral = {127};
  for (int i = 0; i < 128; ++i) longLiteral.push_back(static_cast<uint8_t>(i));
  auto out = Decode(longLiteral, 128);
  EXPECT_EQ(out[127], 127);
}

TEST(Packbits, RunsContinueAcrossRowsAndInputBlocks) {
  // 3000 coded bytes span two 2048-byte input blocks; read in rows of 7.
  std::vector<uint8_t> coded, expected;
  for (int i = 0; i < 1000; ++i) {
    coded.insert(coded.end(), {0xFD, static_cast<uint8_t>(i)});  // 4 copies
    coded.insert(coded.end(), {0, static_cast<uint8_t>(i * 3)});
    expected.insert(expected.end(), 4, static_cast<uint8_t>(i));
    expected.push_back(static_cast<uint8_t>(i * 3));
  }
  MemorySource source(coded);
  PackbitsReader reader(source);
  reader.Reset();
  std::vector<uint8_t> got;
  uint8_t row[7];
  while (got.size() + 7 <= expected.size() && reader.Fill(row, 7))
    got.insert(got.end(), row, row + 7);
  expected.resize(got.size());
  EXPECT_EQ(got.size(), 4998u);
  EXPECT_EQ(got, expected);
}

TEST(Packbits, InputEndingInsideTheDataFails) {
  bool ok = true;
  Decode({5, 'a', 'b'}, 6, &ok);
  EXPECT_FALSE(ok);
  Decode({0xFE}, 3, &ok);  // a run without its byte
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace formats
