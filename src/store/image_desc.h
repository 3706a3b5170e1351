// The current image: its description in the terms of a TIFF image file
// directory whatever format it came from, its palette, where its bytes lie
// in the line store, and the text of the last failure.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "store/pstring.h"

namespace store {

// One TIFF directory entry as it stood in the file read.
struct TiffTagEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t value = 0;  // the value itself or the offset of the values
  bool operator==(const TiffTagEntry&) const = default;
};

struct ImageDescRecord {
  static constexpr int kMaxTags = 64;

  int32_t Width = 0;
  int32_t Height = 0;
  int32_t XResNum = 0, XResDen = 0;
  int32_t YResNum = 0, YResDen = 0;
  uint16_t MaxSampleValue = 1;
  std::array<int16_t, 256> GrayCurve{};
  std::vector<uint32_t> StripByteCounts;
  std::vector<uint32_t> StripOffsets;
  int32_t BytesPerRow = 0;
  uint16_t BitsPerSample = 1;
  uint16_t SamplesPerPixel = 1;
  uint16_t Planes = 1;
  uint16_t Compression = 1;
  uint16_t Photometric = 1;
  int32_t RowsPerStrip = 2147483647;
  int32_t StripsPerPlane = 1;
  uint16_t PlanarConfig = 1;
  int16_t GrayResponseUnit = 3;
  int32_t GrayResponseDivisor = 1000;
  PString Artist, Software, Description;
  uint16_t Predictor = 1;
  int16_t FillOrder = 1;
  int16_t Orientation = 1;
  uint16_t TagCount = 0;
  std::array<TiffTagEntry, kMaxTags> Tags{};

  // TIFF bookkeeping of the reader and the writer.
  bool MotorolaOrder = false;     // the file's byte order is big-endian ("MM")
  uint32_t FirstIfdOffset = 0;    // offset of the first image file directory
  uint32_t CurrentIfdOffset = 0;  // offset of the directory read
  uint32_t NextIfdOffset = 0;     // offset of the directory after it
  uint32_t BaseOffset = 0;        // where embedded TIFF data starts in its carrier
  int16_t WriterError = 0;
  uint16_t WriterWord1 = 0;
  uint16_t WriterWord2 = 0;

  bool operator==(const ImageDescRecord&) const = default;
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

extern ImageDescRecord ImageDesc;
extern std::array<Rgb, 256> Palette;
extern uint16_t PaletteLast;
extern int32_t ImageStart;
extern int32_t ImageEnd;
extern bool ImageModified;
extern PString LastErrorText;

// Gives every field its initial value (sizes, resolutions, the grey curve,
// the strip tables and the tags included), so that nothing of an earlier
// image survives into the next read.
void ResetImageDesc();

}  // namespace store
