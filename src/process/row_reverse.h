// Reversing packed rows end for end (the horizontal mirror, the 180°
// rotation) and shifting them left by a few bits (realigning a row whose
// padding moved to the left, the cut at an odd bit position).
#pragma once

#include <array>
#include <cstdint>

namespace process {

// Byte i with its eight bits in reverse order (1-bit rows).
extern const std::array<uint8_t, 256> kBitReversal;
// Byte i with its two nibbles exchanged (4-bit rows).
extern const std::array<uint8_t, 256> kNibbleSwap;

// A row of `width` pixels of 1 or 4 bits in its (width * bits + 7) / 8
// bytes: the bytes reversed through the table, then shifted left so that the
// padding is at the right end again and zero.
void ReverseRowBits(uint8_t* row, int32_t width, int bits);
void ReverseRow8(uint8_t* row, int32_t count);
// Three-byte pixels in reverse order, R, G, B kept inside each pixel.
void ReverseRowRgb(uint8_t* row, int32_t count);
// A row of any pixel size (1, 4, 8 or 24 bits).
void ReverseRow(uint8_t* row, int32_t width, int pixelBits);

// The bytes as one bit string shifted left by 1 to 7 bits; the last byte
// takes zeros from the right.
void ShiftRowLeft(uint8_t* row, int32_t bytes, int shift);

}  // namespace process
