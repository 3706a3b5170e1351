/*
 * Converts between frames of 0xRRGGBB pixels and PNG files. Writing lays out unfiltered RGB rows,
 * compresses them in one go and wraps the result in three chunks. Reading first walks the chunks,
 * checking each length and CRC while collecting header, palette and packed data, then validates
 * the header, inflates, undoes the row filters and converts the samples. Each stage relies on the
 * checks of the one before: the size limits hold before memory is reserved, and the inflated data
 * has exactly the length the filter and pixel loops index.
 */
#include "host/png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace host {

namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Both limits apply to reading and are tested before the pixel buffers are allocated. A picture of
// 32768 x 32768 passes the side limit but not the limit of 67,108,864 pixels; 8192 x 8192 just
// fits.
constexpr uint32_t kMaxDimension = 1u << 15;
constexpr uint64_t kMaxPixels = 1ull << 26;
// The largest chunk length the PNG format allows. It also keeps length + 4 in the CRC call within
// 32 bits.
constexpr uint32_t kMaxChunk = 0x7FFFFFFF;
// Snapshots favour speed; screens compress well even so.
constexpr int kLevel = Z_BEST_SPEED;

// The values are those stored in the PNG header: bit 0 stands for a palette, bit 1 for colour, bit
// 2 for alpha.
enum ColourType : uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The caller must have made sure that four bytes can be read at p.
uint32_t GetBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

void PutChunk(std::vector<uint8_t>& out, const char type[5], const uint8_t* data, size_t size) {
  // The stored length counts the data alone, while the CRC covers the type and the data but not
  // the length. That is why start is taken after the length is written.
  PutBe32(out, static_cast<uint32_t>(size));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  uLong crc = crc32(0, out.data() + start, static_cast<uInt>(size + 4));
  PutBe32(out, static_cast<uint32_t>(crc));
}

// Predicts a byte from its left (a), upper (b) and upper-left (c) neighbours by picking the one
// nearest to a + b - c. Ties go to a, then b, and this order must match the format or pictures
// decode wrongly. For a = 10, b = 20, c = 15 the estimate is 15, the distances are 5, 5 and 0, and
// c is chosen.
uint8_t Paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Undoes the row filters in place; false for an unknown filter type.
bool Unfilter(std::vector<uint8_t>& data, size_t rowBytes, uint32_t rows, size_t pixelBytes) {
  // Each row is preceded by one filter byte, so row points just after it and row[-1] reads it.
  const size_t stride = rowBytes + 1;
  for (uint32_t y = 0; y < rows; ++y) {
    uint8_t* row = &data[y * stride + 1];
    const uint8_t* up = y > 0 ? &data[(y - 1) * stride + 1] : nullptr;
    const uint8_t filter = row[-1];
    // The order matters: a, b and c must be bytes already restored, so rows go from top to bottom
    // and bytes from left to right. Neighbours outside the picture count as 0.
    for (size_t i = 0; i < rowBytes; ++i) {
      int a = i >= pixelBytes ? row[i - pixelBytes] : 0;
      int b = up ? up[i] : 0;
      int c = (up && i >= pixelBytes) ? up[i - pixelBytes] : 0;
      switch (filter) {
        case 0:
          break;
        case 1:
          row[i] = static_cast<uint8_t>(row[i] + a);
          break;
        case 2:
          row[i] = static_cast<uint8_t>(row[i] + b);
          break;
        case 3:
          // The sum is formed in int and does not wrap at 256: 200 and 100 average to 150.
          row[i] = static_cast<uint8_t>(row[i] + ((a + b) >> 1));
          break;
        case 4:
          row[i] = static_cast<uint8_t>(row[i] + Paeth(a, b, c));
          break;
        default:
          return false;
      }
    }
  }
  return true;
}

// The caller sizes out to the exact length expected. The stream has to end and fill the buffer at
// the same time, so data that is too short, too long or damaged gives false.
bool Inflate(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  // zlib's next_in may be declared without const; inflate only reads from it.
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&z, Z_FINISH);
  bool ok = rc == Z_STREAM_END && z.avail_out == 0;
  inflateEnd(&z);
  return ok;
}

}  // namespace

bool WritePng(const std::string& path, const machine::Frame& frame) {
  // The row copy below indexes width * height pixels, so a frame whose pixel count differs is
  // refused.
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height) {
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(frame.width) * 3;
  std::vector<uint8_t> raw((rowBytes + 1) * frame.height);
  uint8_t* p = raw.data();
  for (int y = 0; y < frame.height; ++y) {
    *p++ = 0;  // filter: none
    const uint32_t* src = &frame.pixels[static_cast<size_t>(y) * frame.width];
    for (int x = 0; x < frame.width; ++x) {
      *p++ = static_cast<uint8_t>(src[x] >> 16);
      *p++ = static_cast<uint8_t>(src[x] >> 8);
      *p++ = static_cast<uint8_t>(src[x]);
    }
  }
  // compressBound gives the worst case, so the buffer is large enough for any input. compress2
  // then lowers packedSize to the real length while the vector keeps its size, which is why the
  // IDAT chunk takes packedSize and not packed.size().
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), kLevel) !=
      Z_OK) {
    return false;
  }

  std::vector<uint8_t> file(kSignature.begin(), kSignature.end());
  std::vector<uint8_t> header;
  PutBe32(header, static_cast<uint32_t>(frame.width));
  PutBe32(header, static_cast<uint32_t>(frame.height));
  // Eight bits per sample, RGB, then the standard compression and filter methods and no
  // interlacing.
  header.insert(header.end(), {8, kRgb, 0, 0, 0});
  PutChunk(file, "IHDR", header.data(), header.size());
  PutChunk(file, "IDAT", packed.data(), packedSize);
  PutChunk(file, "IEND", nullptr, 0);

  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // The file is closed even after a short write, and a failing close counts as an error because
  // buffered bytes may only reach the disk then.
  ok = (std::fclose(out) == 0) && ok;
  return ok;
}

bool ReadPng(const std::string& path, machine::Frame& frame) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodePng(file, frame);
}

bool DecodePng(std::span<const uint8_t> file, machine::Frame& frame) {
  if (file.size() < kSignature.size() ||
      std::memcmp(file.data(), kSignature.data(), kSignature.size()) != 0) {
    return false;
  }

  uint32_t width = 0, height = 0;
  uint8_t depth = 0, type = 0;
  bool haveHeader = false, ended = false;
  std::vector<uint8_t> packed;
  std::vector<std::array<uint8_t, 3>> palette;
  size_t pos = kSignature.size();
  while (!ended) {
    // A chunk takes at least 12 bytes: length, type and CRC, four each. pos never passes the end
    // of the file, so the subtraction cannot wrap, and a file that ends before IEND fails here.
    if (file.size() - pos < 12) return false;
    const uint32_t length = GetBe32(&file[pos]);
    // Comparing with the bytes that remain, instead of adding length to pos, avoids an overflow
    // from a huge length.
    if (length > kMaxChunk || length > file.size() - pos - 12) return false;
    const uint8_t* type4 = &file[pos + 4];
    const uint8_t* data = &file[pos + 8];
    uint32_t crc = GetBe32(data + length);
    if (crc32(0, type4, length + 4) != crc) return false;
    if (std::memcmp(type4, "IHDR", 4) == 0) {
      if (haveHeader || length != 13) return false;
      width = GetBe32(data);
      height = GetBe32(data + 4);
      depth = data[8];
      type = data[9];
      if (data[10] != 0 || data[11] != 0 || data[12] != 0) return false;  // interlaced etc.
      haveHeader = true;
    } else if (!haveHeader) {
      // The header has to be the first chunk.
      return false;
    } else if (std::memcmp(type4, "PLTE", 4) == 0) {
      if (length % 3 != 0 || length / 3 > 256) return false;
      palette.resize(length / 3);
      for (uint32_t i = 0; i < length / 3; ++i)
        palette[i] = {data[3 * i], data[3 * i + 1], data[3 * i + 2]};
    } else if (std::memcmp(type4, "IDAT", 4) == 0) {
      // The packed data may be spread over several chunks that form a single zlib stream, so they
      // are joined before inflating.
      packed.insert(packed.end(), data, data + length);
    } else if (std::memcmp(type4, "IEND", 4) == 0) {
      ended = true;
    }
    // Chunks of other types are skipped once their CRC has matched.
    pos += 12 + static_cast<size_t>(length);
  }
  if (!haveHeader || width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension ||
      static_cast<uint64_t>(width) * height > kMaxPixels) {
    return false;
  }
  int channels;
  switch (type) {
    case kGrey:
      channels = 1;
      break;
    case kRgb:
      channels = 3;
      break;
    case kPalette:
      channels = 1;
      break;
    case kGreyAlpha:
      channels = 2;
      break;
    case kRgba:
      channels = 4;
      break;
    default:
      return false;
  }
  const bool paletteDepth =
      type == kPalette && (depth == 1 || depth == 2 || depth == 4 || depth == 8);
  const bool sampleDepth = type != kPalette && (depth == 8 || depth == 16);
  if (!paletteDepth && !sampleDepth) return false;
  if (type == kPalette && palette.empty()) return false;

  const size_t bitsPerPixel = static_cast<size_t>(channels) * depth;
  // Rows are rounded up to whole bytes: 3 pixels of 4 bits are 12 bits and take 2 bytes.
  const size_t rowBytes = (bitsPerPixel * width + 7) / 8;
  // The filters look back by whole bytes, at least one. For 16-bit RGBA the distance is 8, for a
  // 1-bit palette it is 1.
  const size_t pixelBytes = std::max<size_t>(1, bitsPerPixel / 8);
  std::vector<uint8_t> raw((rowBytes + 1) * height);
  if (!Inflate(packed, raw) || !Unfilter(raw, rowBytes, height, pixelBytes)) return false;

  // The frame stays untouched until the data has been unpacked. A palette index out of range can
  // still fail below, with the frame partly filled.
  frame.width = static_cast<int>(width);
  frame.height = static_cast<int>(height);
  frame.pixels.resize(static_cast<size_t>(width) * height);
  const size_t sampleBytes = depth / 8;  // 1 or 2 for sample types
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = &raw[y * (rowBytes + 1) + 1];
    uint32_t* out = &frame.pixels[static_cast<size_t>(y) * width];
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t r, g, b;
      if (type == kPalette) {
        size_t bit = static_cast<size_t>(x) * depth;
        // The leftmost pixel sits in the highest bits. With depth 2 and x = 5, bit is 10, so byte
        // 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3.
        unsigned index = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
        if (index >= palette.size()) return false;
        r = palette[index][0];
        g = palette[index][1];
        b = palette[index][2];
      } else {
        const uint8_t* px = row + static_cast<size_t>(x) * channels * sampleBytes;
        // One or two channels mean grey with or without alpha. Samples are stored high byte first,
        // so px[0] is the byte to keep at 16 bits too.
        if (channels <= 2) {
          r = g = b = px[0];
        } else {
          r = px[0];
          g = px[sampleBytes];
          b = px[2 * sampleBytes];
        }
      }
      out[x] = (r << 16) | (g << 8) | b;
    }
  }
  return true;
}

}  // namespace host
