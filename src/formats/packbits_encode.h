// Packbits coding of one row (TIFF compression 32773). Runs never cross
// rows; the no-operation control byte 128 is never written.
#pragma once

#include <cstdint>

namespace formats {

// Bytes PackbitsEncodeRow may need for a row of `length` bytes.
constexpr uint32_t PackbitsBound(uint32_t length) { return length + (length + 126) / 127 + 1; }

// Codes the row into packed (PackbitsBound(length) bytes) and returns the
// packed length.
uint32_t PackbitsEncodeRow(const uint8_t* row, uint32_t length, uint8_t* packed);

}  // namespace formats
