// Writing the current image (ImageDesc, Palette, Tags; rows from a channel
// starting at ImageStart) as a TIFF file: uncompressed, Packbits, LZW with
// or without horizontal differencing, or one of the fax codings, in Intel or
// Motorola byte order.
#pragma once

#include <cstdint>

#include "store/image_desc.h"
#include "store/pstring.h"

namespace formats {

// The tags a written directory may hold; every other entry of Tags is
// dropped when saving.
inline constexpr uint16_t kKeptTags[] = {254, 255, 256, 257, 258, 259, 262, 266, 270, 273,
                                         274, 277, 278, 279, 282, 283, 284, 290, 291, 296,
                                         305, 315, 317, 320, 529, 530, 531, 532};
bool IsKeptTag(uint16_t tag);

// Tags stays sorted by tag number; an entry of the same tag is replaced.
// False when the table is full.
bool InsertTag(const store::TiffTagEntry& entry);
bool SetTag(uint16_t tag, uint16_t type, uint32_t count, uint32_t value);

// The rows per strip of an LZW image: 1 when a row fills a strip, else as
// many rows as fit into stripBytes (at most the height).
int32_t LzwRowsPerStrip(int32_t bytesPerRow, int32_t height, uint32_t stripBytes);

// Writes the file; false with LastErrorText set, and then neither a part of
// the new file nor a damage to an old file of that name is left behind and
// ImageDesc is as before.
bool WriteTiff(const store::PString& fileName, int channel, uint16_t stripBytes, bool intelOrder);

}  // namespace formats
