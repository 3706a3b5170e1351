#include "formats/rgb_order.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUOLL_SHUFFLE_PATH 1
#endif

namespace formats {
namespace {

void SwapPixels(const uint8_t* from, uint8_t* to, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i, from += 3, to += 3) {
    const uint8_t first = from[0];
    to[1] = from[1];
    to[0] = from[2];
    to[2] = first;
  }
}

#ifdef QUOLL_SHUFFLE_PATH
// Five pixels a step with one byte shuffle; the sixteenth byte is copied as
// it is and rewritten by the next step.
__attribute__((target("ssse3"))) void SwapPixelsShuffled(const uint8_t* from, uint8_t* to,
                                                         uint32_t count) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  // Each step reads and writes 16 bytes: one more pixel must follow.
  for (; count >= 6; count -= 5, from += 15, to += 15) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(v, order));
  }
  SwapPixels(from, to, count);
}
#endif

}  // namespace

void SwapRedBlue(const uint8_t* from, uint8_t* to, uint32_t count) {
#ifdef QUOLL_SHUFFLE_PATH
  static const bool shuffle = __builtin_cpu_supports("ssse3");
  if (shuffle) {
    SwapPixelsShuffled(from, to, count);
    return;
  }
#endif
  SwapPixels(from, to, count);
}

}  // namespace formats
