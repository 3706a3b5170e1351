// The grey weights of the printer drivers: 0.3 R + 0.59 G + 0.11 B, each
// part rounded half away from zero as in decimal arithmetic (so 0.3 x 5 is
// 2), in integers.
#pragma once

#include <cstdint>

namespace print {

constexpr uint8_t GreyR(int v) { return static_cast<uint8_t>((3 * v + 5) / 10); }
constexpr uint8_t GreyG(int v) { return static_cast<uint8_t>((59 * v + 50) / 100); }
constexpr uint8_t GreyB(int v) { return static_cast<uint8_t>((11 * v + 50) / 100); }
constexpr uint8_t Grey(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint8_t>(GreyR(r) + GreyG(g) + GreyB(b));
}

}  // namespace print
