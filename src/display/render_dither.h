// The ordered 4x4 dither that maps image colours to the fixed palettes of
// screens with fewer colours than the image: black and white, the eight
// colours of 16-colour screens, the 3-3-2 colour cube of 256-colour screens,
// and the 15- and 16-bit pixel formats. x and y are screen coordinates.
#pragma once

#include <array>
#include <cstdint>

namespace display {

// The 4x4 Bayer matrix x 2 + 1, x 16 + 8, and a small one for the 15- and
// 16-bit packers; index (y mod 4) * 4 + (x mod 4).
inline constexpr std::array<uint8_t, 16> kDitherT32 = {1, 25, 7, 31, 17, 9,  23, 15,
                                                       5, 29, 3, 27, 21, 13, 19, 11};
inline constexpr std::array<uint8_t, 16> kDitherT256 = {8,  200, 56, 248, 136, 72,  184, 120,
                                                        40, 232, 24, 216, 168, 104, 152, 88};
inline constexpr std::array<uint8_t, 16> kDitherT8 = {0, 6, 1, 7, 4, 2, 5, 3,
                                                      1, 7, 0, 6, 5, 3, 4, 2};

constexpr int DitherPosition(int x, int y) { return ((y & 3) << 2) | (x & 3); }

// True for white. The threshold table is read transposed, (x mod 4) * 4 +
// (y mod 4), as the black-and-white output has always done.
constexpr bool DitherBlackWhite(uint8_t r, uint8_t g, uint8_t b, int x, int y) {
  const int luminance = (30 * r + 59 * g + 11 * b) / 100;
  return luminance + kDitherT256[((x & 3) << 2) | (y & 3)] >= 256;
}

// Index r * 4 + g * 2 + b into the eight dither colours.
constexpr uint8_t DitherEightColours(uint8_t r, uint8_t g, uint8_t b, int x, int y) {
  const int d = kDitherT256[DitherPosition(x, y)];
  return static_cast<uint8_t>(((r + d >= 256) << 2) | ((g + d >= 256) << 1) | (b + d >= 256));
}

// Index into the 3-3-2 colour cube (red * 32 + green * 4 + blue); the sums
// are byte sums.
constexpr uint8_t DitherCube332(uint8_t r, uint8_t g, uint8_t b, int x, int y) {
  const int d = kDitherT32[DitherPosition(x, y)];
  const int red = static_cast<uint8_t>(r + d - ((r + 1) >> 3)) >> 5;
  const int green = static_cast<uint8_t>(g + d - ((g + 1) >> 3)) >> 5;
  const int blue = static_cast<uint8_t>(b + 2 * d - ((b + 2) >> 2)) >> 6;
  return static_cast<uint8_t>((red << 5) | (green << 2) | blue);
}

constexpr int DitherClamp(uint8_t c, int d) { return c + d > 255 ? 255 : c + d; }

// 5-5-5 and 5-6-5 pixels.
constexpr uint16_t DitherPack15(uint8_t r, uint8_t g, uint8_t b, int x, int y) {
  const int d = kDitherT8[DitherPosition(x, y)];
  return static_cast<uint16_t>(((DitherClamp(r, d) >> 3) << 10) | ((DitherClamp(g, d) >> 3) << 5) |
                               (DitherClamp(b, d) >> 3));
}
constexpr uint16_t DitherPack16(uint8_t r, uint8_t g, uint8_t b, int x, int y) {
  const int d = kDitherT8[DitherPosition(x, y)];
  return static_cast<uint16_t>(((DitherClamp(r, d) >> 3) << 11) | ((DitherClamp(g, d) >> 2) << 5) |
                               (DitherClamp(b, d) >> 3));
}

}  // namespace display
