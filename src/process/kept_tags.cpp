/*
 * Compacts the tag table in place: surviving entries keep their order, the freed slots are
 * blanked, and TagCount shrinks to match, with duplicates of a listed tag all removed.
 */
#include "process/kept_tags.h"

#include <algorithm>

namespace process {

void RemoveKeptTags(store::ImageDescRecord& d, std::initializer_list<uint16_t> tags) {
  auto* begin = d.Tags.begin();
  auto* end = begin + std::min<int>(d.TagCount, store::ImageDescRecord::kMaxTags);
  auto* kept = std::remove_if(begin, end, [tags](const store::TiffTagEntry& e) {
    return std::find(tags.begin(), tags.end(), e.tag) != tags.end();
  });
  std::fill(kept, end, store::TiffTagEntry{});
  d.TagCount = static_cast<uint16_t>(kept - begin);
}

}  // namespace process
