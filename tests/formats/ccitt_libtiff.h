// libtiff as the peer of the fax codec: it codes packed bilevel rows into a
// raw strip and decodes raw strips, so that our encoder and decoder can be
// checked against it code word for code word. Tests only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ccitt_peer {

// Packed rows, 0 = white, most significant bit first.
struct Bitmap {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rows;
  int32_t BytesPerRow() const { return (width + 7) / 8; }
  uint8_t* Row(int32_t r) { return rows.data() + static_cast<size_t>(r) * BytesPerRow(); }
  const uint8_t* Row(int32_t r) const {
    return rows.data() + static_cast<size_t>(r) * BytesPerRow();
  }
};

// Bitmap with every padding bit behind the width cleared.
Bitmap Normalised(Bitmap b);

// The one strip libtiff codes for the bitmap (compression 2, 3 or 4;
// t4options for 3).
std::vector<uint8_t> LibtiffEncode(const Bitmap& image, uint16_t compression, uint32_t t4options);

// libtiff's decoding of a raw strip; ok is false when libtiff reports an
// error.
struct Decoded {
  bool ok = false;
  Bitmap image;
};
Decoded LibtiffDecode(const std::vector<uint8_t>& strip, int32_t width, int32_t height,
                      uint16_t compression, uint32_t t4options);

// Every strip of a file as stored (bits reversed for FillOrder 2, so that
// the first bit of the stream is the top bit), with the image's fax
// parameters and libtiff's decoding of the whole image (the samples as
// libtiff delivers them, padding bits cleared).
struct FaxFile {
  bool ok = false;
  int32_t width = 0, height = 0, rowsPerStrip = 0;
  uint16_t compression = 0, photometric = 0;
  uint32_t t4options = 0;
  std::vector<std::vector<uint8_t>> strips;
  Bitmap decoded;
};
FaxFile ReadFaxFile(const std::string& path);

}  // namespace ccitt_peer
