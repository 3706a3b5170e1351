/*
 * Runs libtiff as the reference fax codec, passing data through temporary TIFF files. To encode,
 * pixels are written as one strip and its raw coded bytes read back; to decode, coded bytes are
 * stored raw under matching tags and read back as pixels. An existing fax file yields both its raw
 * strips and its decoded rows. Bitmaps are packed one bit per pixel, and the bits that pad a row
 * can be cleared so that whole bytes compare equal.
 */
#include "ccitt_libtiff.h"

#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ccitt_peer {
namespace {

// libtiff only works on files here; each call uses a scratch file of its own.
std::string ScratchPath() {
  char name[] = "/tmp/quoll-ccitt-XXXXXX";
  // mkstemp fills in the X's of name and creates the file; only the path is needed, as TIFFOpen
  // opens it again.
  int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  return name;
}

TIFF* OpenForWriting(const std::string& path, int32_t width, int32_t height, uint16_t compression,
                     uint32_t t4options) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return nullptr;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  // One strip holds the whole image, so callers can address all the data as strip 0.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  // libtiff knows this tag only once the Group 3 codec is selected, so it must follow the
  // compression tag.
  if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, t4options);
  return t;
}

bool ReadRows(TIFF* t, Bitmap& image) {
  for (int32_t r = 0; r < image.height; ++r) {
    // Rows are read in ascending order because compressed strips give no random access to
    // scanlines.
    if (TIFFReadScanline(t, image.Row(r), static_cast<uint32_t>(r), 0) < 0) return false;
  }
  return true;
}

}  // namespace

Bitmap Normalised(Bitmap b) {
  if (b.width % 8 == 0) return b;
  // Width 9 leaves one pixel in the last byte: 0xFF << 7, cut to 8 bits, is 0x80.
  const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - b.width % 8));
  for (int32_t r = 0; r < b.height; ++r) b.Row(r)[b.BytesPerRow() - 1] &= mask;
  return b;
}

std::vector<uint8_t> LibtiffEncode(const Bitmap& image, uint16_t compression, uint32_t t4options) {
  std::vector<uint8_t> strip;
  const std::string path = ScratchPath();
  TIFF* t = OpenForWriting(path, image.width, image.height, compression, t4options);
  if (!t) return strip;
  std::vector<uint8_t> copy = image.rows;
  TIFFWriteEncodedStrip(t, 0, copy.data(), static_cast<tmsize_t>(copy.size()));
  // Closing writes the TIFF directory, without which the file could not be reopened for reading.
  TIFFClose(t);
  t = TIFFOpen(path.c_str(), "r");
  if (t) {
    strip.resize(static_cast<size_t>(TIFFRawStripSize(t, 0)));
    TIFFReadRawStrip(t, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(t);
  }
  std::remove(path.c_str());
  return strip;
}

Decoded LibtiffDecode(const std::vector<uint8_t>& strip, int32_t width, int32_t height,
                      uint16_t compression, uint32_t t4options) {
  Decoded d;
  const std::string path = ScratchPath();
  TIFF* t = OpenForWriting(path, width, height, compression, t4options);
  if (!t) return d;
  std::vector<uint8_t> copy = strip;
  // The raw write bypasses libtiff's encoder, so the given bytes reach its decoder as they are.
  TIFFWriteRawStrip(t, 0, copy.data(), static_cast<tmsize_t>(copy.size()));
  TIFFClose(t);
  t = TIFFOpen(path.c_str(), "r");
  if (t) {
    d.image.width = width;
    d.image.height = height;
    d.image.rows.assign(static_cast<size_t>(d.image.BytesPerRow()) * height, 0);
    d.ok = ReadRows(t, d.image);
    TIFFClose(t);
  }
  std::remove(path.c_str());
  return d;
}

FaxFile ReadFaxFile(const std::string& path) {
  FaxFile f;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return f;
  uint32_t w = 0, h = 0, rps = 0;
  uint16_t fillOrder = FILLORDER_MSB2LSB;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rps);
  TIFFGetField(t, TIFFTAG_COMPRESSION, &f.compression);
  TIFFGetFieldDefaulted(t, TIFFTAG_PHOTOMETRIC, &f.photometric);
  TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fillOrder);
  if (f.compression == COMPRESSION_CCITTFAX3) TIFFGetField(t, TIFFTAG_GROUP3OPTIONS, &f.t4options);
  f.width = static_cast<int32_t>(w);
  f.height = static_cast<int32_t>(h);
  // Without the tag libtiff's default is the largest 32-bit value, which the minimum reduces to
  // the image height.
  f.rowsPerStrip = static_cast<int32_t>(std::min(rps, h));
  for (uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
    std::vector<uint8_t> strip(static_cast<size_t>(TIFFRawStripSize(t, s)));
    TIFFReadRawStrip(t, s, strip.data(), static_cast<tmsize_t>(strip.size()));
    // Raw reads keep the file's bit order, so these strips are turned to most significant bit
    // first; scanline reads handle it themselves.
    if (fillOrder == FILLORDER_LSB2MSB)
      TIFFReverseBits(strip.data(), static_cast<tmsize_t>(strip.size()));
    f.strips.push_back(std::move(strip));
  }
  f.decoded.width = f.width;
  f.decoded.height = f.height;
  f.decoded.rows.assign(static_cast<size_t>(f.decoded.BytesPerRow()) * f.height, 0);
  f.ok = ReadRows(t, f.decoded);
  TIFFClose(t);
  f.decoded = Normalised(f.decoded);
  return f;
}

}  // namespace ccitt_peer
