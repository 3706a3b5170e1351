/*
 * Checks single dithered pixels first, then whole converted rows, against values worked out
 * separately from the program's tables. Random rows from fixed seeds go through the converters,
 * and helpers read each result back pixel by pixel in the form the converter reports, so packed
 * bits, nibbles, bytes and words are all compared as plain numbers. The later tests feed the same
 * kind of row in place, in two pieces or through a column map, and surround or follow the target
 * with marker bytes to catch writes past the row. Results may point into the shared output buffer,
 * so each one is checked before that buffer is used again.
 */
#include "display/render_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "display/pixel_reference.h"
#include "display/render_dither.h"

namespace display {
namespace {

// Red 255 gives 255 + d - 32 with d from 1 to 31, so 224 to 254: always level 7, never wrapping
// past 255. Green reaches at most 31 and blue at most 62, both level 0, hence 7 * 32 = 224.
TEST(Dither, PureRedIsCubeIndex224AtEveryPosition) {
  for (int p = 0; p < 16; ++p) EXPECT_EQ(DitherCube332(255, 0, 0, p % 4, p / 4), 224) << p;
}

TEST(Dither, MidGreyOnSixteenColoursIsWhiteAtHalfThePositions) {
  int white = 0;
  for (int p = 0; p < 16; ++p) {
    // Equal components cross the threshold together, so grey can only give 0 or 7.
    const uint8_t index = DitherEightColours(128, 128, 128, p % 4, p / 4);
    // 128 + threshold must reach 256. The thresholds are 8, 24, 40 and so on in steps of 16, so
    // the first one that is enough is 136.
    const bool threshold = reference::kT256[p] >= 136;
    EXPECT_EQ(index, threshold ? 7 : 0) << p;
    white += index == 7;
  }
  EXPECT_EQ(white, 8);
}

TEST(Dither, EveryMappingMatchesTheFormulasForAllColoursAndPositions) {
  // A fixed seed makes mt19937 give the same sequence on every run, so a failing colour and
  // position can be reproduced.
  std::mt19937 random(5);
  for (int n = 0; n < 20000; ++n) {
    const int r = random() & 255, g = random() & 255, b = random() & 255;
    // Positions far beyond 3 also check that the 4 by 4 pattern repeats.
    const int x = random() & 1023, y = random() & 1023;
    ASSERT_EQ(DitherCube332(r, g, b, x, y), reference::Cube(r, g, b, x, y));
    ASSERT_EQ(DitherEightColours(r, g, b, x, y), reference::Eight(r, g, b, x, y));
    ASSERT_EQ(DitherBlackWhite(r, g, b, x, y), reference::White(r, g, b, x, y));
    ASSERT_EQ(DitherPack15(r, g, b, x, y), reference::Word15(r, g, b, x, y));
    ASSERT_EQ(DitherPack16(r, g, b, x, y), reference::Word16(r, g, b, x, y));
  }
  // The transposed threshold of black and white: at (2, 0) the threshold is
  // T256[8] = 40, at (0, 2) it is T256[2] = 56.
  EXPECT_FALSE(DitherBlackWhite(210, 210, 210, 2, 0));
  // Grey 210 has a luminance of 210: 210 + 40 = 250 stays black, 210 + 56 = 266 turns white.
  // Exchanging x and y would flip both results.
  EXPECT_TRUE(DitherBlackWhite(210, 210, 210, 0, 2));
}

// A palette whose entries differ in every component.
std::vector<uint8_t> TestPalette() {
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 256; ++i) {
    // The factors 37 and 91 are odd, so modulo 256 each component takes every value exactly once,
    // and a wrong palette index shows in all three components.
    palette[3 * i] = static_cast<uint8_t>(i * 37 + 11);
    palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
    palette[3 * i + 2] = static_cast<uint8_t>(i * 91);
  }
  return palette;
}

// Reads the source index with the leftmost pixel in the highest bits: in a 4-bit row the byte A5h
// holds pixel 0 = 10 and pixel 1 = 5. Depths other than 1 and 4 are read as one byte per pixel, so
// 24-bit rows must not come here.
int PixelIndex(const std::vector<uint8_t>& row, int bits, int i) {
  if (bits == 1) return (row[i / 8] >> (7 - i % 8)) & 1;
  if (bits == 4) return i % 2 ? row[i / 2] & 15 : row[i / 2] >> 4;
  return row[i];
}

// Reads back pixel i of a converted row as the value the screen holds.
uint32_t ScreenValue(const ConvertedRow& row, int screenBits, int i) {
  const uint8_t* d = row.data;
  switch (row.form) {
    case RowForm::kBits:
      return (d[i / 8] >> (7 - i % 8)) & 1;
    case RowForm::kNibbles:
      return i % 2 ? d[i / 2] & 15 : d[i / 2] >> 4;
    case RowForm::kPacked:
      if (screenBits == 8) return d[i];
      // The first byte in memory lands on top, so a blue-first row reads as blue << 16 and the
      // expected value has to be built the same way.
      if (screenBits == 24) return d[3 * i] << 16 | d[3 * i + 1] << 8 | d[3 * i + 2];
      // 15- and 16-bit pixels are words with the low byte first.
      return d[2 * i] | d[2 * i + 1] << 8;
  }
  return 0;
}

TEST(ConvertImageRow, EveryDepthPairGivesTheFormulaValues) {
  const auto palette = TestPalette();
  std::mt19937 random(9);
  const int x = 13, y = 6, count = 37;  // odd count and position: partial bytes
  for (int imageBits : {1, 4, 8, 24}) {
    // Sized for 24-bit pixels; shallower images use only the front of it.
    std::vector<uint8_t> row(3 * count);
    for (auto& b : row) b = static_cast<uint8_t>(random());
    for (int screenBits : {1, 4, 8, 15, 16, 24}) {
      // blue first only matters to 24-bit screens, the expansion table
      // only to 1- and 4-bit images on deeper screens.
      for (int variant : {0, 1}) {
        const bool blueFirst = variant == 1 && screenBits == 24;
        // One entry of 8 bytes for each of the 256 source byte values.
        uint8_t table[2048];
        BuildExpansionTable(imageBits, table);
        const bool expand = variant == 1 && (imageBits == 1 || imageBits == 4);
        // Variant 1 would repeat variant 0 here, as neither the colour order nor the table
        // differs.
        if (variant == 1 && !blueFirst && !expand) continue;
        RowConversion how{imageBits, screenBits, blueFirst, palette.data(),
                          expand ? table : nullptr};
        std::vector<uint8_t> out(3 * count + 8);
        const ConvertedRow converted = ConvertImageRow(how, x, y, count, row.data(), out.data());
        for (int i = 0; i < count; ++i) {
          int r, g, b;
          uint32_t expected;
          // When the image's indices fit the screen they pass through unchanged and the DAC
          // supplies the colours, such as 4 bits on 8. An 8-bit image on a 4-bit screen has to be
          // dithered from its palette colours instead.
          const bool toDac = imageBits <= 8 && screenBits <= 8 && imageBits <= screenBits;
          if (imageBits <= 8) {
            const int index = PixelIndex(row, imageBits, i);
            r = palette[3 * index], g = palette[3 * index + 1], b = palette[3 * index + 2];
            if (toDac) expected = index;
          } else {
            r = row[3 * i], g = row[3 * i + 1], b = row[3 * i + 2];
          }
          // The dither depends on the screen column, not on the index within the row: pixel 0 lies
          // at x = 13 and so starts in pattern column 1.
          if (!toDac) {
            switch (screenBits) {
              case 1:
                expected = reference::White(r, g, b, x + i, y);
                break;
              case 4:
                expected = reference::Eight(r, g, b, x + i, y);
                break;
              case 8:
                expected = reference::Cube(r, g, b, x + i, y);
                break;
              case 15:
                expected = reference::Word15(r, g, b, x + i, y);
                break;
              case 16:
                expected = reference::Word16(r, g, b, x + i, y);
                break;
              default:
                expected = blueFirst ? (b << 16 | g << 8 | r) : (r << 16 | g << 8 | b);
            }
          }
          ASSERT_EQ(ScreenValue(converted, screenBits, i), expected)
              << "image " << imageBits << " screen " << screenBits << " blue first " << blueFirst
              << " pixel " << i;
        }
        // Adding 1 before dividing makes 15 bits take two bytes, while 16 and 24 still give 2 and
        // 3.
        const int bytesPerPixel = screenBits <= 8 ? 1 : (screenBits + 1) / 8;
        // Partial bytes count as whole ones: 37 pixels take 5 bytes as bits, 19 as nibbles and 74
        // as 15-bit words.
        const int32_t bytes = converted.form == RowForm::kBits      ? (count + 7) / 8
                              : converted.form == RowForm::kNibbles ? (count + 1) / 2
                                                                    : count * bytesPerPixel;
        EXPECT_EQ(converted.bytes, bytes) << imageBits << "/" << screenBits;
      }
    }
  }
}

// Lengths on both sides of every vector group (4, 16, 21, 32, 64 pixels)
// and of the lengths the groups need before they start: the dithered cube
// indices and the red-blue exchange of every pixel, converted into a buffer,
// in place and from a row split at each byte of a pixel; nothing outside
// the row's bytes is touched, as screen memory around it must not be.
// (The vector paths tried are those the processor offers.)
TEST(ConvertImageRow, RgbRowsOfEveryLengthConvertEveryPixel) {
  std::mt19937 random(21);
  constexpr int kGuard = 64;
  constexpr uint8_t kUntouched = 0xEE;
  const auto GuardsKept = [](const std::vector<uint8_t>& screen) {
    const auto untouched = [](uint8_t b) { return b == kUntouched; };
    return std::all_of(screen.begin(), screen.begin() + kGuard, untouched) &&
           std::all_of(screen.end() - kGuard, screen.end(), untouched);
  };
  const int x = 5, y = 3;
  // 42, 43 and 85 are 2 * 21, 2 * 21 + 1 and 4 * 21 + 1: the end of a run of 21-pixel groups, with
  // and without a pixel left over.
  for (int count : {1,  3,  4,  5,  15, 16, 17, 20,  21,  22,  31,  32,  33,
                    42, 43, 44, 63, 64, 65, 85, 127, 128, 129, 130, 1031}) {
    std::vector<uint8_t> row(3 * count);
    for (auto& b : row) b = static_cast<uint8_t>(random());
    std::vector<uint8_t> swapped(row.size());
    for (int i = 0; i < count; ++i) {
      swapped[3 * i] = row[3 * i + 2];
      swapped[3 * i + 1] = row[3 * i + 1];
      swapped[3 * i + 2] = row[3 * i];
    }

    std::vector<uint8_t> out(3 * count + 8);
    const ConvertedRow cube =
        ConvertImageRow({24, 8, false, nullptr}, x, y, count, row.data(), out.data());
    // These indices must be compared before the next conversion, which gets the same output
    // buffer.
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(cube.data[i], reference::Cube(row[3 * i], row[3 * i + 1], row[3 * i + 2], x + i, y))
          << count << " pixels, pixel " << i;
    }
    const RowConversion blueFirst{24, 24, true, nullptr};
    const ConvertedRow bgr = ConvertImageRow(blueFirst, x, y, count, row.data(), out.data());
    ASSERT_EQ(std::vector<uint8_t>(bgr.data, bgr.data + 3 * count), swapped) << count;

    // In place, between guards.
    std::vector<uint8_t> screen(3 * count + 2 * kGuard, kUntouched);
    std::copy(row.begin(), row.end(), screen.begin() + kGuard);
    ConvertInPlace(blueFirst, count, screen.data() + kGuard);
    ASSERT_EQ(std::vector<uint8_t>(screen.begin() + kGuard, screen.end() - kGuard), swapped)
        << count;
    ASSERT_TRUE(GuardsKept(screen)) << count;

    // 62 and 64 cut a pixel after its second and first byte (20 * 3 + 2 and 21 * 3 + 1), 3 falls
    // between two pixels, and the last value leaves a single byte in the second piece.
    for (uint32_t split : {1u, 2u, 3u, 62u, 64u, 3u * count / 2, 3u * count - 1}) {
      // Keeps at least one byte in each piece; a row of one pixel is split only at 1 and 2.
      if (split >= 3u * count) continue;
      // Copies in separate vectors, so the second piece does not simply follow the first in memory
      // and the pixel across the cut has to be joined from both.
      const std::vector<uint8_t> first(row.begin(), row.begin() + split),
          second(row.begin() + split, row.end());
      // Without this the correct pixels of the previous pass would still be there and could hide
      // ones that were not written.
      std::fill(screen.begin(), screen.end(), kUntouched);
      ConvertInPlaceRow(blueFirst, count, {first.data(), split, second.data(), 3u * count - split},
                        screen.data() + kGuard);
      ASSERT_EQ(std::vector<uint8_t>(screen.begin() + kGuard, screen.end() - kGuard), swapped)
          << count << " split at " << split;
      ASSERT_TRUE(GuardsKept(screen)) << count << " split at " << split;
    }
  }
}

// A 24-bit row stretched while it is converted, reduced and enlarged, from
// one piece and split at each byte of a pixel: every pixel is the source
// pixel the stretch picks, in screen order or dithered, and no byte after the
// row's is written (it may be screen memory).
TEST(ConvertMappedRgbRow, EveryPixelIsTheOneTheStretchPicks) {
  std::mt19937 random(33);
  const int x = 7, y = 2;
  for (auto [oldCount, newCount] :
       {std::pair{4000, 1024}, std::pair{1701, 1024}, std::pair{300, 1280}, std::pair{1024, 1023},
        std::pair{9000, 100}, std::pair{50, 3}}) {
    std::vector<uint8_t> row(3 * oldCount);
    for (auto& b : row) b = static_cast<uint8_t>(random());
    for (const int screenBits : {8, 24}) {
      for (const bool blueFirst : {false, true}) {
        if (screenBits == 8 && blueFirst) continue;
        const RowConversion how{24, screenBits, blueFirst, nullptr};
        // Depends only on the two widths and the conversion, so one map serves every split below.
        const RgbColumnMap map(oldCount, newCount, how);
        const uint32_t bytes = 3u * oldCount;
        // The full length stands for a row in one piece. The three neighbouring offsets at the
        // middle cut a pixel at each of its possible byte positions, whatever the row length.
        for (uint32_t split : {bytes, 1u, bytes / 2, bytes / 2 + 1, bytes / 2 + 2, bytes - 1}) {
          const std::vector<uint8_t> first(row.begin(), row.begin() + split),
              second(row.begin() + split, row.end());
          const SplitRow pieces = split == bytes
                                      ? SplitRow{first.data(), split}
                                      : SplitRow{first.data(), split, second.data(), bytes - split};
          const int outBytes = screenBits == 8 ? newCount : 3 * newCount;
          std::vector<uint8_t> out(outBytes + 64, 0xEE), scratch(3 * newCount + 8);
          const ConvertedRow converted =
              ConvertMappedRgbRow(how, x, y, newCount, pieces, map, out.data(), scratch.data());
          ASSERT_EQ(converted.bytes, outBytes);
          for (int k = 0; k < newCount; ++k) {
            // The map holds byte offsets, not pixel numbers, so they are added to the row without
            // multiplying by 3. The dither below still uses the target column x + k, not the
            // source column.
            const uint8_t* c = row.data() + map.columns()[k];
            const uint32_t got = screenBits == 8 ? converted.data[k]
                                                 : converted.data[3 * k] << 16 |
                                                       converted.data[3 * k + 1] << 8 |
                                                       converted.data[3 * k + 2];
            const uint32_t want = screenBits == 8 ? reference::Cube(c[0], c[1], c[2], x + k, y)
                                  : blueFirst     ? c[2] << 16 | c[1] << 8 | c[0]
                                                  : c[0] << 16 | c[1] << 8 | c[2];
            ASSERT_EQ(got, want) << oldCount << " to " << newCount << " on " << screenBits
                                 << " bits, blue first " << blueFirst << ", split " << split
                                 << ", pixel " << k;
          }
          // The result may lie elsewhere than in the output buffer; the marker bytes after the row
          // are checked only when it was written there.
          if (converted.data == out.data()) {
            ASSERT_TRUE(
                std::all_of(out.begin() + outBytes, out.end(), [](uint8_t b) { return b == 0xEE; }))
                << oldCount << " to " << newCount << " split " << split;
          }
        }
      }
    }
  }
}

TEST(ConvertImageRow, RowsForThePlanarOutputHaveTheirForm) {
  const auto palette = TestPalette();
  const uint8_t row[8] = {0xA5, 0x3C};
  uint8_t out[40];
  // A 1-bit image on a 16-colour screen goes to plane 0 as bits.
  EXPECT_EQ(ConvertImageRow({1, 4, false, palette.data()}, 0, 0, 16, row, out).form,
            RowForm::kBits);
  // A 4-bit image on a 16-colour screen stays nibbles, unchanged.
  const ConvertedRow same = ConvertImageRow({4, 4, false, palette.data()}, 0, 0, 3, row, out);
  EXPECT_EQ(same.form, RowForm::kNibbles);
  // The same pointer comes back: nothing is copied, so the source row must outlive the result.
  EXPECT_EQ(same.data, row);
  // Three nibbles round up to two bytes.
  EXPECT_EQ(same.bytes, 2);
}

TEST(ExpansionTable, HoldsBitsOrNibblesMostSignificantFirst) {
  uint8_t table[2048];
  BuildExpansionTable(1, table);
  // A6h is 1010 0110 in binary, one table byte per bit, starting at 8 * A6h.
  EXPECT_EQ(std::vector<uint8_t>(table + 8 * 0xA6, table + 8 * 0xA7),
            (std::vector<uint8_t>{1, 0, 1, 0, 0, 1, 1, 0}));
  BuildExpansionTable(4, table);
  // With 4-bit pixels a source byte holds only two, so just the first two bytes of the entry are
  // compared.
  EXPECT_EQ(table[8 * 0xA6], 0x0A);
  EXPECT_EQ(table[8 * 0xA6 + 1], 0x06);
}

}  // namespace
}  // namespace display
