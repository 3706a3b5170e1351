// The colours a writer puts into a file's colour table.
#pragma once

#include "store/image_desc.h"

namespace formats {

// Entry i of the current image: for grey images (Photometric 0 and 1) the
// grey their pixel value i means at the image's depth, falling for
// WhiteIsZero; for every other image the Palette entry.
inline store::Rgb WrittenColour(int i) {
  const auto& d = store::ImageDesc;
  if (d.Photometric > 1) return store::Palette[i & 255];
  const int max = d.MaxSampleValue > 0 && d.MaxSampleValue <= 255 ? d.MaxSampleValue : 255;
  const int level = std::min(i, max);
  const int v = (d.Photometric == 1 ? level : max - level) * 255 / max;
  const uint8_t g = static_cast<uint8_t>(v);
  return {g, g, g};
}

}  // namespace formats
