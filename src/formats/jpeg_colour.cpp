#include "formats/jpeg_colour.h"

#include <algorithm>
#include <cmath>

namespace formats {

JpegColourTables::JpegColourTables() {
  for (int v = 0; v < 256; ++v) {
    const double c = v - 128;
    crToR[v] = static_cast<int16_t>(std::lround(1.402 * c));
    cbToG[v] = static_cast<int16_t>(std::lround(0.34414 * c));
    crToG[v] = static_cast<int16_t>(std::lround(0.71414 * c));
    cbToB[v] = static_cast<int16_t>(std::lround(1.772 * c));
  }
}

const JpegColourTables kJpegColour;

namespace {

inline uint8_t Clamp(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

void JpegRowToRgb(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t width, int hShift,
                  uint8_t* rgb) {
  const JpegColourTables& t = kJpegColour;
  const int32_t step = 1 << hShift;
  for (int32_t x0 = 0, c = 0; x0 < width; x0 += step, ++c) {
    const int r = t.crToR[cr[c]];
    const int g = t.cbToG[cb[c]] + t.crToG[cr[c]];
    const int b = t.cbToB[cb[c]];
    const int32_t x1 = std::min(x0 + step, width);
    for (int32_t x = x0; x < x1; ++x, rgb += 3) {
      rgb[0] = Clamp(y[x] + r);
      rgb[1] = Clamp(y[x] - g);
      rgb[2] = Clamp(y[x] + b);
    }
  }
}

}  // namespace formats
