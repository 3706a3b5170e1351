/*
 * Runs libtiff on scratch files and whole images to give the tests an independent result. The
 * strip functions build a one-row grey TIFF, close it and reopen it, so that a strip can be
 * written encoded and read raw, or the other way round. The image decoder reads one directory by
 * scanlines and rearranges planes, extra samples, CMYK and colour maps into the layout the tests
 * compare. Failures come back as empty vectors, a zero count or an error text, since libtiff's own
 * messages are switched off for the whole process.
 */
#include "libtiff_peer.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "formats/tiff_pixels.h"

namespace peer {
namespace {

// The constructor of the one static object sets both handlers during static initialisation, before
// a test can call libtiff.
struct Silence {
  Silence() {
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
  }
} silence;

// One row and one row per strip give a file with exactly one strip, number 0. The caller owns the
// handle and must close it; null means the file could not be created.
TIFF* OpenOneRow(const std::string& path, uint32_t width, uint16_t compression, int predictor) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return nullptr;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1u);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1u);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  // The predictor tag belongs to the compression codec, so it can be set only once the compression
  // is.
  if (compression == COMPRESSION_LZW && predictor == 2) TIFFSetField(t, TIFFTAG_PREDICTOR, 2);
  return t;
}

}  // namespace

std::vector<uint8_t> LibtiffLzwStrip(const std::vector<uint8_t>& data, int predictor,
                                     const std::string& scratchPath) {
  std::vector<uint8_t> strip;
  TIFF* t = OpenOneRow(scratchPath, static_cast<uint32_t>(data.size()), COMPRESSION_LZW, predictor);
  if (!t) return strip;
  // libtiff takes a writable buffer and may change it while encoding, so the caller's data is not
  // handed over.
  std::vector<uint8_t> copy = data;
  TIFFWriteEncodedStrip(t, 0, copy.data(), static_cast<tmsize_t>(copy.size()));
  // Closing writes the directory with the strip's byte count; the file can be reopened for reading
  // only after that.
  TIFFClose(t);
  t = TIFFOpen(scratchPath.c_str(), "r");
  if (!t) return strip;
  uint64_t* counts = nullptr;
  // The array belongs to libtiff and lives until the file is closed, so the strip is sized and
  // read before that.
  if (TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts) && counts) {
    strip.resize(counts[0]);
    TIFFReadRawStrip(t, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
  }
  TIFFClose(t);
  std::remove(scratchPath.c_str());
  return strip;
}

std::vector<uint8_t> LibtiffDecodeLzwStrip(const std::vector<uint8_t>& strip, uint32_t rowBytes,
                                           const std::string& scratchPath) {
  std::vector<uint8_t> out;
  // Predictor 1 means none, so libtiff's output is the plain LZW result, and the width tells it
  // how many bytes to expect.
  TIFF* t = OpenOneRow(scratchPath, rowBytes, COMPRESSION_LZW, 1);
  if (!t) return out;
  std::vector<uint8_t> copy = strip;
  TIFFWriteRawStrip(t, 0, copy.data(), static_cast<tmsize_t>(copy.size()));
  TIFFClose(t);
  t = TIFFOpen(scratchPath.c_str(), "r");
  if (t) {
    out.resize(rowBytes);
    // An error or a different byte count empties the result, so a partial decode cannot pass for a
    // good one.
    if (TIFFReadEncodedStrip(t, 0, out.data(), static_cast<tmsize_t>(rowBytes)) !=
        static_cast<tmsize_t>(rowBytes)) {
      out.clear();
    }
    TIFFClose(t);
  }
  std::remove(scratchPath.c_str());
  return out;
}

int LibtiffDirectoryCount(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return 0;
  int n = TIFFNumberOfDirectories(t);
  TIFFClose(t);
  return n;
}

// Each early return leaves ok false and sets error; a caller must look at ok before using the
// rows.
DecodedImage LibtiffDecode(const std::string& path, int directory) {
  DecodedImage d;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) {
    d.error = "libtiff cannot open " + path;
    return d;
  }
  if (!TIFFSetDirectory(t, static_cast<tdir_t>(directory))) {
    d.error = "no directory";
    TIFFClose(t);
    return d;
  }
  uint16_t planar = 1;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &d.width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &d.height);
  // Files may omit these tags, and the defaulted getter then supplies the standard's value.
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &d.bitsPerSample);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &d.samplesPerPixel);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &d.photometric);
  const uint32_t w = d.width, h = d.height;
  const uint16_t bps = d.bitsPerSample, fileSpp = d.samplesPerPixel;
  const bool cmyk = d.photometric == PHOTOMETRIC_SEPARATED;
  // Samples beyond the colour ones (alpha and the like) are dropped, except
  // for four 1-bit planes.
  const uint16_t colour = d.photometric == PHOTOMETRIC_RGB ? 3 : cmyk ? 4 : 1;
  // An 8-bit RGB file with alpha has 4 samples of which 3 are kept, while a 1-bit file with 4
  // samples keeps them all.
  const uint16_t spp = bps == 1 && fileSpp == 4 ? fileSpp : std::min(fileSpp, colour);
  d.samplesPerPixel = spp;
  std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(t)) + 16);
  if (planar == PLANARCONFIG_SEPARATE && spp > 1) {
    // Each plane's row is padded to whole bytes: 10 pixels of 1 bit take 2 bytes.
    const uint32_t planeRow = (w * bps + 7) / 8;
    if (bps == 8) {
      d.bytesPerRow = planeRow * spp;
      d.rows.assign(static_cast<size_t>(d.bytesPerRow) * h, 0);
      for (uint16_t p = 0; p < spp; ++p) {
        for (uint32_t y = 0; y < h; ++y) {
          if (TIFFReadScanline(t, line.data(), y, p) < 0) {
            d.error = "scanline";
            TIFFClose(t);
            return d;
          }
          // Plane p fills every spp-th byte from p on: with three planes, pixel 2 of plane 1 goes
          // to byte 7.
          for (uint32_t x = 0; x < w; ++x) d.rows[y * d.bytesPerRow + x * spp + p] = line[x];
        }
      }
    } else if (bps == 1 && spp == 4) {
      // Four padded plane rows can be longer than the merged pixels need: 10 pixels give 8 bytes,
      // of which 5 are used and the rest stay zero.
      d.bytesPerRow = planeRow * 4;
      d.rows.assign(static_cast<size_t>(d.bytesPerRow) * h, 0);
      for (uint16_t p = 0; p < 4; ++p) {
        for (uint32_t y = 0; y < h; ++y) {
          if (TIFFReadScanline(t, line.data(), y, p) < 0) {
            d.error = "scanline";
            TIFFClose(t);
            return d;
          }
          for (uint32_t x = 0; x < w; ++x) {
            int bit = (line[x / 8] >> (7 - x % 8)) & 1;
            uint8_t& out = d.rows[y * d.bytesPerRow + x / 2];
            // Even pixels take the high half of a byte. Pixel 3 of plane 2 sets 0x04 in byte 1,
            // and pixel 0 of plane 3 sets 0x80 in byte 0. The planes are merged by OR, which
            // relies on the zero fill above.
            out |= static_cast<uint8_t>(bit << (p + (x % 2 == 0 ? 4 : 0)));
          }
        }
      }
      d.bitsPerSample = 4;
      d.samplesPerPixel = 1;
    } else {
      d.error = "planar layout not compared";
      TIFFClose(t);
      return d;
    }
  } else {
    const uint32_t rowBytes = static_cast<uint32_t>((uint64_t{w} * spp * bps + 7) / 8);
    // Four CMYK samples become three RGB ones, so a 40-byte row is stored as 30.
    d.bytesPerRow = cmyk ? rowBytes * 3 / 4 : rowBytes;
    d.rows.assign(static_cast<size_t>(d.bytesPerRow) * h, 0);
    for (uint32_t y = 0; y < h; ++y) {
      if (TIFFReadScanline(t, line.data(), y, 0) < 0) {
        d.error = "scanline";
        TIFFClose(t);
        return d;
      }
      // With separate planes the scanline already holds one sample per pixel, so there is nothing
      // to drop.
      if (spp < fileSpp && planar != PLANARCONFIG_SEPARATE) {
        // Bit by bit from the front: every sample lands at or before its source.
        std::vector<uint8_t> kept(rowBytes + 1, 0);
        for (uint32_t x = 0; x < w; ++x) {
          for (uint32_t b = 0; b < uint32_t{spp} * bps; ++b) {
            const uint64_t from = uint64_t{x} * fileSpp * bps + b;
            const uint64_t to = uint64_t{x} * spp * bps + b;
            // For 8-bit RGBA, pixel 1 moves from bit 32 to bit 24, which closes the gap left by
            // the dropped alpha.
            if ((line[from / 8] >> (7 - from % 8)) & 1) kept[to / 8] |= 0x80 >> (to % 8);
          }
        }
        std::copy(kept.begin(), kept.end(), line.begin());
      }
      if (cmyk) formats::CmykToRgb(line.data(), line.data(), w);
      // The scanline buffer is larger than the stored row, so the copy is limited to the row's own
      // length.
      std::memcpy(&d.rows[static_cast<size_t>(y) * d.bytesPerRow], line.data(), d.bytesPerRow);
    }
  }
  if (d.photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *r, *g, *b;
    if (TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b)) {
      // The entry count uses the local copies of depth and samples, so four merged 1-bit planes
      // still give 16 entries.
      int n = 1 << (bps * spp);
      // Each run of 8-bit values (all high bytes zero) is taken as it is.
      auto scale = [n](const uint16_t* c) {
        for (int i = 0; i < n; ++i) {
          // One value above 255 marks the run as 16-bit, and 0xFFFF becomes 255 by the shift; a
          // run that peaks at 200 is kept unshifted.
          if (c[i] > 255) return 8;
        }
        return 0;
      };
      int rs = scale(r), gs = scale(g), bs = scale(b);
      for (int i = 0; i < n; ++i) {
        d.colormap.push_back(static_cast<uint8_t>(r[i] >> rs));
        d.colormap.push_back(static_cast<uint8_t>(g[i] >> gs));
        d.colormap.push_back(static_cast<uint8_t>(b[i] >> bs));
      }
    }
  }
  d.ok = true;
  TIFFClose(t);
  return d;
}

}  // namespace peer
