/*
 * Maps each stored orientation to at most one quarter or half turn and one mirroring, then marks
 * the image upright. The descriptor is passed through both steps, because a quarter turn exchanges
 * its width and height and the second step must see the new ones.
 */
#include "process/orient.h"

#include <algorithm>

#include "process/mirror.h"
#include "process/rotate.h"

namespace process {
namespace {

constexpr uint16_t kOrientationTag = 274;

void DropOrientationTag(store::ImageDescRecord& d) {
  auto* begin = d.Tags.begin();
  auto* end = begin + std::min<int>(d.TagCount, store::ImageDescRecord::kMaxTags);
  auto* kept = std::remove_if(
      begin, end, [](const store::TiffTagEntry& e) { return e.tag == kOrientationTag; });
  std::fill(kept, end, store::TiffTagEntry{});
  d.TagCount = static_cast<uint16_t>(kept - begin);
}

}  // namespace

bool OrientUpright(store::ImageDescRecord& d) {
  bool ok = true;
  switch (d.Orientation) {
    case 2:
      ok = MirrorRows(d);
      break;
    case 3:
      ok = Rotate180(d);
      break;
    case 4:
      ok = FlipRows(d);
      break;
    // With rows ab and cd, the turn gives ca and db, and mirroring then gives ac and bd.
    case 5:  // transposed: a quarter turn, then left and right exchanged
      ok = RotateImage(1, d) && MirrorRows(d);
      break;
    case 6:
      ok = RotateImage(1, d);
      break;
    case 7:  // transversed: a quarter turn, then top and bottom exchanged
      ok = RotateImage(1, d) && FlipRows(d);
      break;
    case 8:
      ok = RotateImage(3, d);
      break;
    default:
      return true;
  }
  // Orientation and its tag are left alone when a step reports failure.
  if (!ok) return false;
  d.Orientation = 1;
  DropOrientationTag(d);
  return true;
}

}  // namespace process
