// The TIFF directory entries kept in ImageDesc.Tags: their field types,
// the normalisation of their value field and the search by tag number.
#pragma once

#include <cstdint>

#include "store/image_desc.h"

namespace formats {

enum TiffTag : uint16_t {
  kTagImageWidth = 256,
  kTagImageLength = 257,
  kTagBitsPerSample = 258,
  kTagCompression = 259,
  kTagPhotometric = 262,
  kTagFillOrder = 266,
  kTagImageDescription = 270,
  kTagStripOffsets = 273,
  kTagOrientation = 274,
  kTagSamplesPerPixel = 277,
  kTagRowsPerStrip = 278,
  kTagStripByteCounts = 279,
  kTagXResolution = 282,
  kTagYResolution = 283,
  kTagPlanarConfig = 284,
  kTagGrayResponseUnit = 290,
  kTagGrayResponseCurve = 291,
  kTagResolutionUnit = 296,
  kTagSoftware = 305,
  kTagArtist = 315,
  kTagPredictor = 317,
  kTagColorMap = 320,
  kTagTileWidth = 322,
  kTagTileLength = 323,
  kTagTileOffsets = 324,
  kTagTileByteCounts = 325,
  kTagExtraSamples = 338,
};

enum TiffType : uint16_t {
  kTypeByte = 1,
  kTypeAscii = 2,
  kTypeShort = 3,
  kTypeLong = 4,
  kTypeRational = 5,
};

// Values of the Compression tag (259) the reader knows.
enum TiffCompression : uint16_t {
  kCompressionNone = 1,
  kCompressionCcittRle = 2,   // modified Huffman, rows byte-aligned
  kCompressionCcittFax3 = 3,  // T.4 Group 3
  kCompressionCcittFax4 = 4,  // T.6 Group 4
  kCompressionLzw = 5,
  kCompressionPackbits = 32773,
};

// Values of the PhotometricInterpretation tag (262).
enum TiffPhotometric : uint16_t {
  kPhotometricWhiteIsZero = 0,
  kPhotometricBlackIsZero = 1,
  kPhotometricRgb = 2,
  kPhotometricPalette = 3,
  kPhotometricCmyk = 5,
};

// The first 16-bit words (read in Intel order) that tell where the TIFF
// data of a file lies.
enum TiffSignature : uint16_t {
  kSignatureIntel = 0x4949,      // "II": a plain TIFF, least significant byte first
  kSignatureEpsFirst = 0xD0C5,   // a DOS EPS file with a binary header...
  kSignatureEpsSecond = 0xC6D3,  // ...whose second word is this
  kSignatureExe = 0x5A4D,        // "MZ": an executable with a TIFF behind it
};

// Bytes of one value: BYTE 1, SHORT 2, LONG 4, RATIONAL 8, every other
// type (ASCII included) 0.
uint32_t TiffTypeSize(uint16_t type);

// True when the entry's values are stored at an offset (count x size > 4).
bool TiffValuesAtOffset(const store::TiffTagEntry& entry);

// Normalises an entry as read from a directory (value field read as a
// 32-bit number in the file's byte order): offsets get the base added;
// values held in the entry are arranged so that the first value of the file
// is in the lowest bits; a single SHORT keeps its low 16 bits.
void NormaliseTiffEntry(store::TiffTagEntry& entry, bool motorola, uint32_t base);

// Linear search of ImageDesc.Tags in table order.
bool FindTag(uint16_t tag, store::TiffTagEntry& entry);

// Removes every entry with the tag from ImageDesc.Tags.
void RemoveTag(uint16_t tag);

}  // namespace formats
