// The TIFF tags an image keeps from the file it was read from (written
// again when it is saved): entries that no longer describe the image after
// a conversion are removed.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "store/image_desc.h"

namespace process {

void RemoveKeptTags(store::ImageDescRecord& d, std::initializer_list<uint16_t> tags);

}  // namespace process
