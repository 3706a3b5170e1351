/*
 * Turns rows of luminance and chrominance samples into packed RGB. The tables are filled once when
 * the program starts; JpegChromaTerms looks up and widens the chrominance terms, and
 * JpegTermsToRgb adds them to a luminance row and clamps. The second step exists twice, with SSE2
 * and in plain C++.
 */
#include "formats/jpeg_colour.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace formats {

JpegColourTables::JpegColourTables() {
  for (int v = 0; v < 256; ++v) {
    // The index is the raw sample byte, so the 128 is taken off here and not for each pixel. A
    // sample of 228 gives 140 for red, 34 and 71 for green, 177 for blue.
    const double c = v - 128;
    crToR[v] = static_cast<int16_t>(std::lround(1.402 * c));
    cbToG[v] = static_cast<int16_t>(std::lround(0.34414 * c));
    crToG[v] = static_cast<int16_t>(std::lround(0.71414 * c));
    cbToB[v] = static_cast<int16_t>(std::lround(1.772 * c));
  }
}

// Filled by a constructor at start-up, so static initialisers in other source files must not
// depend on it.
const JpegColourTables kJpegColour;

void JpegChromaTerms(const uint8_t* cb, const uint8_t* cr, int32_t samples, int hShift,
                     int16_t* red, int16_t* green, int16_t* blue) {
  const JpegColourTables& t = kJpegColour;
  for (int32_t c = 0; c < samples; ++c) {
    // Read once: the stores below may alias the byte rows for the compiler.
    const uint8_t u = cb[c], v = cr[c];
    const int16_t r = t.crToR[v];
    const auto g = static_cast<int16_t>(t.cbToG[u] + t.crToG[v]);
    const int16_t b = t.cbToB[u];
    if (hShift == 0) {
      red[c] = r;
      green[c] = g;
      blue[c] = b;
    } else {
      // Sample c covers pixels 2c and 2c + 1, so the outputs need room for twice `samples` terms.
      red[2 * c] = red[2 * c + 1] = r;
      green[2 * c] = green[2 * c + 1] = g;
      blue[2 * c] = blue[2 * c + 1] = b;
    }
  }
}

#if defined(__SSE2__)
void JpegTermsToRgb(const uint8_t* y, const int16_t* red, const int16_t* green, const int16_t* blue,
                    int32_t width, uint8_t* rgb) {
  const __m128i zero = _mm_setzero_si128();
  auto terms = [](const int16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  // Works in whole groups: a width of 10 reads and writes 16 pixels.
  for (int32_t x = 0; x < width; x += 8, rgb += 24) {
    const __m128i luma =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + x)), zero);
    // Saturating packs clamp to 0..255.
    const __m128i r = _mm_adds_epi16(luma, terms(red + x));
    const __m128i g = _mm_subs_epi16(luma, terms(green + x));
    const __m128i b = _mm_adds_epi16(luma, terms(blue + x));
    const __m128i rg = _mm_unpacklo_epi8(_mm_packus_epi16(r, r), _mm_packus_epi16(g, g));
    const __m128i bz = _mm_unpacklo_epi8(_mm_packus_epi16(b, b), zero);
    // R G B 0 per pixel; each pixel's four bytes are stored three bytes on
    // from the last, in order, so the zero is overwritten by the next pixel.
    __m128i quad = _mm_unpacklo_epi16(rg, bz);
    for (int i = 0; i < 8; ++i) {
      if (i == 4) quad = _mm_unpackhi_epi16(rg, bz);
      const auto pixel = static_cast<uint32_t>(_mm_cvtsi128_si32(quad));
      // Writes four bytes for a three-byte pixel. In the last group the eighth store ends at byte
      // 24, one past the pixels, which is what kJpegRgbSlack provides for.
      std::memcpy(rgb + 3 * i, &pixel, 4);
      quad = _mm_srli_si128(quad, 4);
    }
  }
}
#else
void JpegTermsToRgb(const uint8_t* y, const int16_t* red, const int16_t* green, const int16_t* blue,
                    int32_t width, uint8_t* rgb) {
  auto clamp = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
  // Writes exactly `width` pixels, so callers must not count on the extra ones of the SSE2 form.
  for (int32_t x = 0; x < width; ++x, rgb += 3) {
    rgb[0] = clamp(y[x] + red[x]);
    rgb[1] = clamp(y[x] - green[x]);
    rgb[2] = clamp(y[x] + blue[x]);
  }
}
#endif

}  // namespace formats
