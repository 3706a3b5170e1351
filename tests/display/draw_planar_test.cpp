#include "display/draw_planar.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace display {
namespace {

// The table as its definition reads: in entry b of sub-table k, byte p
// holds bit p of b's high nibble at bit 7 - 2k and bit p of the low nibble
// at bit 6 - 2k.
std::vector<uint8_t> ReferenceTable() {
  std::vector<uint8_t> table(4096);
  for (int k = 0; k < 4; ++k)
    for (int b = 0; b < 256; ++b)
      for (int p = 0; p < 4; ++p)
        table[(k * 256 + b) * 4 + p] = static_cast<uint8_t>(((b >> (4 + p)) & 1) << (7 - 2 * k) |
                                                            ((b >> p) & 1) << (6 - 2 * k));
  return table;
}

TEST(ChunkyToPlanar, RowsSplitIntoPlanesPixelByPixel) {
  const std::vector<uint8_t> table = ReferenceTable();
  std::mt19937 random(3);
  for (int count : {1, 7, 8, 9, 16, 21, 640}) {
    std::vector<uint8_t> nibbles((count + 1) / 2);
    for (auto& b : nibbles) b = static_cast<uint8_t>(random());
    const int planeBytes = (count + 7) / 8;
    const int stride = planeBytes + 3;  // planes need not be adjacent
    std::vector<uint8_t> planes(4 * stride, 0xEE);
    EXPECT_EQ(ChunkyRowToPlanes(table.data(), nibbles.data(), count, planes.data(), stride),
              planeBytes);
    for (int x = 0; x < count; ++x) {
      const int pixel = x % 2 ? nibbles[x / 2] & 15 : nibbles[x / 2] >> 4;
      for (int p = 0; p < 4; ++p) {
        ASSERT_EQ((planes[p * stride + x / 8] >> (7 - x % 8)) & 1, (pixel >> p) & 1)
            << "count " << count << " x " << x << " plane " << p;
      }
    }
    // Beyond the last pixel of a group only zero bytes were looked up
    // (pixel count rounded up to whole bytes).
    for (int x = ((count + 1) / 2) * 2; x < planeBytes * 8; ++x) {
      for (int p = 0; p < 4; ++p) ASSERT_EQ((planes[p * stride + x / 8] >> (7 - x % 8)) & 1, 0);
    }
  }
}

}  // namespace
}  // namespace display
