// PNG pictures of the machine's screen: {snap} writes them, tests read
// them back (ours and those other tools write).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "machine/frame.h"

namespace host {

// Writes the frame as an 8-bit RGB PNG. False when the file cannot be
// written completely.
bool WritePng(const std::string& path, const machine::Frame& frame);

// Reads a non-interlaced PNG of 8-bit grey, grey+alpha, RGB or RGBA
// samples (16-bit samples keep their high byte), or palette colours of
// 1-8 bits, into 0xRRGGBB pixels; alpha is dropped. False for anything
// else and for a damaged file (bad signature, length, CRC or data).
bool ReadPng(const std::string& path, machine::Frame& frame);
// The same for a PNG held in memory.
bool DecodePng(std::span<const uint8_t> file, machine::Frame& frame);

}  // namespace host
