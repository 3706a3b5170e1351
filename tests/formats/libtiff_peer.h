// libtiff as the peer the reader and the codecs are compared with. Linked
// into the tests only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace peer {

// The raw LZW strip libtiff writes for one row of `data` (8-bit grey,
// optional predictor 2).
std::vector<uint8_t> LibtiffLzwStrip(const std::vector<uint8_t>& data, int predictor,
                                     const std::string& scratchPath);

// Decodes a strip of our own encoder with libtiff (a one-row image whose
// strip is written raw); empty on failure.
std::vector<uint8_t> LibtiffDecodeLzwStrip(const std::vector<uint8_t>& strip, uint32_t rowBytes,
                                           const std::string& scratchPath);

// One image of a file as libtiff decodes it, in the row layout the reader
// leaves in the store: rows packed from the most significant bit, planar
// 8-bit samples interleaved, four 1-bit planes merged into 4-bit pixels
// (plane 3 in the top bit), CMYK turned into RGB.
struct DecodedImage {
  bool ok = false;
  std::string error;
  uint32_t width = 0, height = 0;
  uint16_t bitsPerSample = 1, samplesPerPixel = 1, photometric = 1;
  uint32_t bytesPerRow = 0;
  std::vector<uint8_t> rows;
  std::vector<uint8_t> colormap;  // 3 x entries, 8-bit (palette images)
};
DecodedImage LibtiffDecode(const std::string& path, int directory);
int LibtiffDirectoryCount(const std::string& path);

}  // namespace peer
