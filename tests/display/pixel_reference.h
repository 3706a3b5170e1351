// What a screen pixel must hold, computed straight from the dither rules
// and written independently of the program's own tables: the tests compare
// the program's rows and pictures with these values.
#pragma once

#include <cstdint>

namespace reference {

inline constexpr int kT32[16] = {1, 25, 7, 31, 17, 9, 23, 15, 5, 29, 3, 27, 21, 13, 19, 11};
inline constexpr int kT256[16] = {8,  200, 56, 248, 136, 72,  184, 120,
                                  40, 232, 24, 216, 168, 104, 152, 88};
inline constexpr int kT8[16] = {0, 6, 1, 7, 4, 2, 5, 3, 1, 7, 0, 6, 5, 3, 4, 2};

inline int At(const int* table, int x, int y) { return table[(y % 4) * 4 + (x % 4)]; }

inline bool White(int r, int g, int b, int x, int y) {
  int l = (30 * r + 59 * g + 11 * b) / 100;
  return l + kT256[(x % 4) * 4 + (y % 4)] >= 256;
}

inline int Eight(int r, int g, int b, int x, int y) {
  int d = At(kT256, x, y);
  return (r + d >= 256 ? 4 : 0) + (g + d >= 256 ? 2 : 0) + (b + d >= 256 ? 1 : 0);
}

inline int Cube(int r, int g, int b, int x, int y) {
  int d = At(kT32, x, y);
  int red = ((r + d - (r + 1) / 8) % 256) / 32;
  int green = ((g + d - (g + 1) / 8) % 256) / 32;
  int blue = ((b + 2 * d - (b + 2) / 4) % 256) / 64;
  return red * 32 + green * 4 + blue;
}

inline int Top(int c, int d, int bits) {
  int v = c + d;
  if (v > 255) v = 255;
  return v >> (8 - bits);
}

inline int Word15(int r, int g, int b, int x, int y) {
  int d = At(kT8, x, y);
  return Top(r, d, 5) * 1024 + Top(g, d, 5) * 32 + Top(b, d, 5);
}

inline int Word16(int r, int g, int b, int x, int y) {
  int d = At(kT8, x, y);
  return Top(r, d, 5) * 2048 + Top(g, d, 6) * 32 + Top(b, d, 5);
}

// The colour a 3-3-2 cube index shows, as 0xRRGGBB of 8-bit values.
inline uint32_t CubeColour(int index) {
  int r = (index >> 5) * 255 / 7, g = ((index >> 2) & 7) * 255 / 7, b = (index & 3) * 85;
  return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

}  // namespace reference
