// Row access for the image commands: byte ranges of the current image read
// and written through the image channel, the packed size of a row, and the
// place behind the image where a command builds its new one.
#pragma once

#include <cstdint>

#include "store/image_desc.h"

namespace process {

// Bits of one pixel of one plane (1, 4, 8 or 24).
int32_t PixelBits(const store::ImageDescRecord& d);
// Bytes of a packed row of `width` pixels of one plane.
int64_t PackedRowBytes(const store::ImageDescRecord& d, int64_t width);

// Reads or writes count bytes at a position of the image channel; false
// when the channel moved fewer.
bool ReadImageBytes(int64_t position, void* buffer, uint32_t count);
bool WriteImageBytes(int64_t position, const void* buffer, uint32_t count);

// Where a command that builds a new image behind the old one starts: the
// channel's position, or the end of the image when the position lies
// before it (a new image written there would overrun the old one).
int32_t NewImageStart();
// Leaves the channel behind the image, where dialogs save the screen.
void SeekImageEnd();

}  // namespace process
