#include <zlib.h>

#include <algorithm>
#include <vector>

#include "host/terminal_picture_encoders.h"
#include "host/terminal_picture_scale.h"

namespace host {

namespace {

// Kitty takes at most 4096 base64 characters per escape sequence.
constexpr size_t kChunkCharacters = 4096;
constexpr size_t kChunkBytes = kChunkCharacters / 4 * 3;

void AppendBase64(std::string& out, const uint8_t* data, size_t size) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    out.push_back(kDigits[v >> 18]);
    out.push_back(kDigits[(v >> 12) & 63]);
    out.push_back(kDigits[(v >> 6) & 63]);
    out.push_back(kDigits[v & 63]);
  }
  if (i < size) {
    const uint32_t v = (uint32_t{data[i]} << 16) | (i + 1 < size ? uint32_t{data[i + 1]} << 8 : 0);
    out.push_back(kDigits[v >> 18]);
    out.push_back(kDigits[(v >> 12) & 63]);
    out.push_back(i + 1 < size ? kDigits[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
}

// The picture's RGB bytes, deflated: a screen with large even areas and a
// black border shrinks many times, which matters over SSH.
std::vector<uint8_t> CompressedRgb(const machine::Frame& picture) {
  std::vector<uint8_t> rgb;
  rgb.reserve(picture.pixels.size() * 3);
  for (uint32_t p : picture.pixels) {
    rgb.push_back(static_cast<uint8_t>(p >> 16));
    rgb.push_back(static_cast<uint8_t>(p >> 8));
    rgb.push_back(static_cast<uint8_t>(p));
  }
  uLongf size = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<uint8_t> packed(size);
  if (compress2(packed.data(), &size, rgb.data(), static_cast<uLong>(rgb.size()), Z_BEST_SPEED) !=
      Z_OK) {
    packed.clear();  // cannot happen with compressBound's room; sent as nothing
    return packed;
  }
  packed.resize(size);
  return packed;
}

}  // namespace

std::string EncodeKitty(const machine::Frame& frame, const CellGeometry& geometry) {
  const PictureArea area = PixelArea(geometry);
  const machine::Frame picture = ComposeArea(frame, area.width, area.height, ScaleAreaAverage);
  const std::vector<uint8_t> data = CompressedRgb(picture);

  std::string out;
  out.reserve(data.size() / 3 * 4 + data.size() / kChunkBytes * 16 + 128);
  // At home, replacing the picture sent before (same image and placement
  // id), without moving the cursor (C=1) or any reply (q=2).
  out += "\x1b[1;1H\x1b_Ga=T,i=1,p=1,q=2,C=1,f=24,o=z,s=";
  AppendDecimal(out, static_cast<unsigned>(area.width));
  out += ",v=";
  AppendDecimal(out, static_cast<unsigned>(area.height));
  if (geometry.cellWidth <= 0 || geometry.cellHeight <= 0) {
    // Our guess at the pixels may be wrong: let the terminal fit them to
    // the cells.
    out += ",c=";
    AppendDecimal(out, static_cast<unsigned>(std::clamp(geometry.columns, 1, kMaxCellsSide)));
    out += ",r=";
    AppendDecimal(out, static_cast<unsigned>(std::clamp(geometry.rows, 1, kMaxCellsSide)));
  }
  size_t offset = 0;
  do {
    const size_t n = std::min(kChunkBytes, data.size() - offset);
    const bool more = offset + n < data.size();
    if (offset > 0) out += "\x1b_Gq=2";
    out += more ? ",m=1;" : ",m=0;";
    AppendBase64(out, data.data() + offset, n);
    out += "\x1b\\";
    offset += n;
  } while (offset < data.size());
  return out;
}

}  // namespace host
