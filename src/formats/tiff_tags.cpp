/*
 * Count times type size decides whether an entry holds its values or an offset to them, and
 * NormaliseTiffEntry acts on that test; lookup and removal work on the first TagCount entries of
 * ImageDesc.Tags.
 */
#include "formats/tiff_tags.h"

namespace formats {

uint32_t TiffTypeSize(uint16_t type) {
  switch (type) {
    case kTypeByte:
      return 1;
    case kTypeShort:
      return 2;
    case kTypeLong:
      return 4;
    case kTypeRational:
      return 8;
    default:
      return 0;
  }
}

bool TiffValuesAtOffset(const store::TiffTagEntry& entry) {
  return uint64_t{entry.count} * TiffTypeSize(entry.type) > 4;
}

void NormaliseTiffEntry(store::TiffTagEntry& entry, bool motorola, uint32_t base) {
  if (TiffValuesAtOffset(entry)) {
    entry.value += base;
    return;
  }
  uint32_t v = entry.value;
  if (motorola) {
    if (entry.type == kTypeByte) {
      v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    } else if (entry.type == kTypeShort) {
      // A single Motorola SHORT 8 is read as 0x00080000 and becomes 8; the pair 1, 2 is read as
      // 0x00010002 and becomes 0x00020001.
      v = (v >> 16) | (v << 16);
    }
  }
  if (entry.type == kTypeShort && entry.count == 1) v &= 0xFFFFu;
  entry.value = v;
}

bool FindTag(uint16_t tag, store::TiffTagEntry& entry) {
  const auto& d = store::ImageDesc;
  for (uint16_t i = 0; i < d.TagCount && i < d.Tags.size(); ++i) {
    if (d.Tags[i].tag == tag) {
      entry = d.Tags[i];
      return true;
    }
  }
  return false;
}

void RemoveTag(uint16_t tag) {
  auto& d = store::ImageDesc;
  uint16_t kept = 0;
  for (uint16_t i = 0; i < d.TagCount && i < d.Tags.size(); ++i) {
    // Kept entries move down in their old order, so a sorted table stays sorted.
    if (d.Tags[i].tag != tag) d.Tags[kept++] = d.Tags[i];
  }
  d.TagCount = kept;
}

}  // namespace formats
