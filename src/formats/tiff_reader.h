// Reading TIFF files in two passes: ReadTiffHeader finds the TIFF data
// (plain, inside a DOS EPS file or behind an executable), lets the user pick
// an image of a multi-image file and fills ImageDesc, Tags, Palette and the
// strip tables; ReadTiffImage decodes the rows (none, Packbits, LZW, CCITT)
// into the exchange channel. Extra samples (alpha and the like) are dropped:
// ImageDesc describes the image as it is stored. Tiled files are refused.
#pragma once

#include <cstdint>

#include "store/image_desc.h"
#include "store/pstring.h"

namespace formats {

bool ReadTiffHeader(const store::PString& fileName);
bool ReadTiffImage(const store::PString& fileName, int channel);

// The text of an ASCII tag of the directory being read (empty when the tag
// is absent or no header read is running).
void ReadTagString(uint16_t tag, store::PString& text);

// Grey curve and palette of grey images from MaxSampleValue, Photometric
// and GrayResponseDivisor.
void DefaultGrayCurve();
void BuildGrayPalette();

// Writes one decoded row through the channel (the bits of FillOrder 2
// files were reversed as they were read), reports progress and polls the
// abort hook every 16 rows. False with LastErrorText set when the store is full, or
// false without a text of its own after an abort.
bool StoreTiffRow(int channel, uint8_t* row, uint32_t length, int32_t rowNumber, int32_t plane);

}  // namespace formats
