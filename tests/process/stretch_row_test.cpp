/*
 * Checks the row stretchers for 1, 4, 8 and 24 bits per pixel against a separately computed source
 * index for each output pixel. Mapped supplies that index, and Bit and Nibble unpack single pixels
 * from source and output alike. The tests run through the width pairs in kWidths, with bytes from
 * RandomBytes seeded by those widths. The last test compares stretching in place with stretching
 * into a second buffer, and leaves the correctness of the values to the tests before it.
 */
#include "process/stretch_row.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace process {
namespace {

// The result stays below oldCount for k below newCount, also when rounding up: 33 to 7 ends at
// (198 + 6) / 7 = 29.
int32_t Mapped(int64_t k, int64_t oldCount, int64_t newCount) {
  return static_cast<int32_t>(newCount > oldCount ? k * oldCount / newCount
                                                  : (k * oldCount + newCount - 1) / newCount);
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform.
std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Pixel 0 is the top bit of byte 0; pixel 9 is bit 6 of byte 1.
int Bit(const std::vector<uint8_t>& row, int32_t i) { return (row[i >> 3] >> (7 - (i & 7))) & 1; }
// Even pixels sit in the high nibble, odd ones in the low nibble.
int Nibble(const std::vector<uint8_t>& row, int32_t i) {
  return (i & 1) ? row[i >> 1] & 15 : row[i >> 1] >> 4;
}

// Both directions, an equal width, exact multiples and uneven ratios, with odd widths that leave
// the last byte partly filled.
const std::pair<int32_t, int32_t> kWidths[] = {{10, 4}, {4, 10},  {1, 3},      {3, 1},
                                               {9, 18}, {17, 17}, {640, 1024}, {4000, 1024},
                                               {33, 7}, {5, 4},   {96, 3}};

TEST(StretchRow, EightAndRgbRowsFollowTheMapping) {
  for (auto [oldCount, newCount] : kWidths) {
    // Sized for the RGB row; the 8-bit call reads just the first oldCount bytes of it.
    const auto source = RandomBytes(3 * oldCount, oldCount);
    std::vector<uint8_t> out8(newCount), outRgb(3 * newCount);
    EXPECT_EQ(StretchRow8(source.data(), out8.data(), oldCount, newCount), newCount);
    EXPECT_EQ(StretchRowRgb(source.data(), outRgb.data(), oldCount, newCount), 3 * newCount);
    for (int32_t k = 0; k < newCount; ++k) {
      const int32_t s = Mapped(k, oldCount, newCount);
      ASSERT_EQ(out8[k], source[s]) << oldCount << "->" << newCount << " k=" << k;
      for (int c = 0; c < 3; ++c) ASSERT_EQ(outRgb[3 * k + c], source[3 * s + c]);
    }
  }
  // The examples: 10 to 4 keeps pixels 0, 3, 5, 8; 4 to 10 repeats 0,0,0,1,1,2,2,2,3,3.
  const uint8_t ten[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  uint8_t out[10];
  StretchRow8(ten, out, 10, 4);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0, 3, 5, 8}));
  StretchRow8(ten, out, 4, 10);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 10),
            (std::vector<uint8_t>{0, 0, 0, 1, 1, 2, 2, 2, 3, 3}));
}

TEST(StretchRow, OneBitRowsFollowTheMappingWithClearTail) {
  for (auto [oldCount, newCount] : kWidths) {
    const auto source = RandomBytes((oldCount + 7) / 8, oldCount + 1);
    // The 0xAA filling makes tail bits that the routine fails to clear show up as ones.
    std::vector<uint8_t> out((newCount + 7) / 8, 0xAA);
    EXPECT_EQ(StretchRow1(source.data(), out.data(), oldCount, newCount), (newCount + 7) / 8);
    for (int32_t k = 0; k < newCount; ++k) {
      ASSERT_EQ(Bit(out, k), Bit(source, Mapped(k, oldCount, newCount)))
          << oldCount << "->" << newCount << " k=" << k;
    }
    for (int32_t k = newCount; k < static_cast<int32_t>(out.size()) * 8; ++k) {
      ASSERT_EQ(Bit(out, k), 0) << "tail bit " << k;
    }
  }
  // Nine set pixels to 18: three bytes, the last one with bits 5..0 clear.
  const uint8_t nine[] = {0xFF, 0x80};
  uint8_t out[3];
  EXPECT_EQ(StretchRow1(nine, out, 9, 18), 3);
  EXPECT_EQ(out[2], 0xC0);
}

TEST(StretchRow, FourBitRowsFollowTheMappingAndCountThePaddingNibble) {
  for (auto [oldCount, newCount] : kWidths) {
    const auto source = RandomBytes((oldCount + 1) / 2, oldCount + 2);
    std::vector<uint8_t> out((newCount + 1) / 2, 0xAA);
    EXPECT_EQ(StretchRow4(source.data(), out.data(), oldCount, newCount), (newCount + 1) / 2);
    // For 5 to 4 the row maps as 6 pixels and for 33 to 7 as 34, but 3 to 1 divides evenly and
    // stays 3.
    const int32_t mappedWidth =
        newCount < oldCount && oldCount % newCount != 0 ? (oldCount + 1) & ~1 : oldCount;
    for (int32_t k = 0; k < newCount; ++k) {
      ASSERT_EQ(Nibble(out, k), Nibble(source, Mapped(k, mappedWidth, newCount)))
          << oldCount << "->" << newCount << " k=" << k;
    }
    if (newCount & 1) {
      EXPECT_EQ(out.back() & 15, 0);
    }
  }
  // Five pixels to four map as six: 0, 2, 3 and the padding nibble.
  const uint8_t five[] = {0x12, 0x34, 0x5F};
  uint8_t out[2];
  StretchRow4(five, out, 5, 4);
  // The nibbles are 1 2 3 4 5 F, and positions 0, 2, 3 and 5 give 1 3 4 F. The F shows that the
  // padding is copied as it stands.
  EXPECT_EQ(out[0], 0x13);
  EXPECT_EQ(out[1], 0x4F);
}

TEST(StretchRow, EnlargesAndReducesInPlace) {
  for (auto [oldCount, newCount] : kWidths) {
    // Room for the longer of the two rows at three bytes per pixel, since in place one buffer
    // holds both source and result.
    const size_t big = 3 * static_cast<size_t>(std::max(oldCount, newCount));
    auto source = RandomBytes(big, 7 * oldCount + newCount);
    using Routine = int32_t (*)(const uint8_t*, uint8_t*, int32_t, int32_t);
    for (Routine routine : {StretchRow1, StretchRow4, StretchRow8, StretchRowRgb}) {
      std::vector<uint8_t> separate(big);
      const int32_t bytes = routine(source.data(), separate.data(), oldCount, newCount);
      // A fresh copy for each routine, because the call overwrites its source. Enlarging is the
      // delicate direction: in 4 to 10, writing from the front would put pixel 0 over pixel 1
      // before it was read.
      std::vector<uint8_t> inPlace = source;
      ASSERT_EQ(routine(inPlace.data(), inPlace.data(), oldCount, newCount), bytes);
      // Beyond the returned byte count the in-place buffer may still hold source bytes while the
      // other holds zeros, so the comparison stops there.
      ASSERT_EQ(std::memcmp(inPlace.data(), separate.data(), bytes), 0)
          << oldCount << "->" << newCount;
    }
  }
}

}  // namespace
}  // namespace process
