// Writing the current image (palette or grey, up to 8 bits a pixel; rows
// from a channel starting at ImageStart) as a GIF87a file.
#pragma once

#include <cstdint>

#include "formats/buffered_file.h"
#include "store/pstring.h"

namespace formats {

// Codes the image's rows, read through the channel from ImageStart and
// unpacked to one colour index a pixel, as GIF data sub-blocks with their
// zero-length terminator into file. False with LastErrorText set.
bool WriteGifImageData(uint8_t minimumCodeSize, int channel, BufferedFile& file);

// Writes the file; false with LastErrorText set, and then nothing of the
// new file and no damage to an older file of that name is left behind.
bool WriteGif(const store::PString& fileName, int channel);

}  // namespace formats
