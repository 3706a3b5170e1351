// The nearest palette entry to a colour. Large ranges (more than 64
// entries) weigh the channels by the eye's sensitivity, max(2|dR|, 4|dG|,
// |dB|), and break ties with 32 dG^2 + 8 dR^2 + dB^2; small ranges use
// max(|dR|, |dG|, |dB|) and dR^2 + dG^2 + dB^2. Entries are scanned upwards,
// the earlier entry wins a full tie, and an exact match ends the search.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace process {

// Colour is any record with 8-bit members r, g and b.
template <typename Colour>
int FindNearestColour(const Colour& colour, const Colour* palette, int first, int last) {
  const bool large = last - first + 1 > 64;
  int best = first;
  long bestPrimary = -1, bestSecondary = 0;
  for (int i = first; i <= last; ++i) {
    const long dr = std::labs(long{palette[i].r} - colour.r);
    const long dg = std::labs(long{palette[i].g} - colour.g);
    const long db = std::labs(long{palette[i].b} - colour.b);
    long primary, secondary;
    if (large) {
      primary = std::max(std::max(2 * dr, 4 * dg), db);
      secondary = 32 * dg * dg + 8 * dr * dr + db * db;
    } else {
      primary = std::max(std::max(dr, dg), db);
      secondary = dr * dr + dg * dg + db * db;
    }
    if (bestPrimary < 0 || primary < bestPrimary ||
        (primary == bestPrimary && secondary < bestSecondary)) {
      best = i;
      bestPrimary = primary;
      bestSecondary = secondary;
      if (primary == 0) break;
    }
  }
  return best;
}

}  // namespace process
