/*
 * Converts between the 6-byte real and double by taking the number apart into sign, exponent and
 * fraction and reassembling it.
 */
#include "ui/real48.h"

#include <cmath>

namespace ui {

double Real48ToDouble(const Real48& v) {
  if (v[0] == 0) return 0.0;
  uint64_t fraction = 0;
  for (int i = 5; i >= 1; --i) fraction = (fraction << 8) | v[i];
  // Drops the sign, which shares byte 5 with the top fraction bits. The bytes 83 00 00 00 00 20
  // (hex) give 1.25 * 2^2 = 5.
  fraction &= (uint64_t{1} << 39) - 1;
  const double mantissa =
      1.0 + static_cast<double>(fraction) / static_cast<double>(uint64_t{1} << 39);
  const double magnitude = std::ldexp(mantissa, v[0] - 129);
  return (v[5] & 0x80) ? -magnitude : magnitude;
}

Real48 DoubleToReal48(double value) {
  Real48 out{};
  if (value == 0.0 || std::isnan(value)) return out;
  const bool negative = value < 0;
  int exponent = 0;
  double m = std::frexp(std::fabs(value), &exponent);  // m in [0.5, 1)
  // frexp returns 0.5 to 1, but the format implies a leading 1, so 5 goes from 0.625 * 2^3 to 1.25
  // * 2^2.
  m *= 2.0;
  --exponent;
  uint64_t fraction =
      static_cast<uint64_t>(std::llround((m - 1.0) * static_cast<double>(uint64_t{1} << 39)));
  if (fraction >> 39) {  // rounded up to the next power of two
    fraction = 0;
    ++exponent;
  }
  int biased = exponent + 129;
  if (biased <= 0) return out;
  if (biased > 255) {
    biased = 255;
    fraction = (uint64_t{1} << 39) - 1;
  }
  out[0] = static_cast<uint8_t>(biased);
  for (int i = 1; i <= 5; ++i) {
    out[i] = static_cast<uint8_t>(fraction & 0xFF);
    fraction >>= 8;
  }
  if (negative) out[5] |= 0x80;
  return out;
}

}  // namespace ui
