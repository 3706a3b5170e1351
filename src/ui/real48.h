// The 6-byte real of the configuration file and the number fields: byte 0
// the exponent biased by 129 (0: the value 0), bytes 1-5 the 39 fraction
// bits below an implied leading 1 (least significant first), bit 7 of
// byte 5 the sign.
#pragma once

#include <array>
#include <cstdint>

namespace ui {

using Real48 = std::array<uint8_t, 6>;

double Real48ToDouble(const Real48& value);
// Rounded to the nearest representable value; out of range gives the
// largest magnitude, tiny values 0.
Real48 DoubleToReal48(double value);

}  // namespace ui
