// Calls of the VESA BIOS that pass buffers. They go through the DPMI
// service that simulates a real-mode interrupt, with a 2048-byte block of
// conventional memory as real-mode stack (allocated on first use and kept)
// and a 512-byte conventional buffer per call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/registers.h"

namespace display {

using VesaBuffer = std::array<uint8_t, 512>;

// Int 10h in real mode with ES:DI at a fresh 512-byte conventional buffer;
// `buffer` goes in and the 512 bytes come back in it. False when the
// conventional memory could not be had (the call was not made).
// `bufferSegment`, when given, receives the real-mode segment the buffer
// had during the call (pointers the BIOS returned may point into it).
bool VesaBufferCall(machine::Registers& regs, VesaBuffer& buffer,
                    uint16_t* bufferSegment = nullptr);

bool VesaStackAllocated();
void FreeVesaStack();
// Drops the block without freeing it (its machine is gone).
void ForgetVesaStack();

// AX = 4F01h for a mode; true when the call succeeded and the mode is
// supported (attribute bit 0).
bool VesaModeInfo(uint16_t mode, VesaBuffer& info);

inline uint16_t Word(const VesaBuffer& b, size_t offset) {
  return static_cast<uint16_t>(b[offset] | (b[offset + 1] << 8));
}

}  // namespace display
