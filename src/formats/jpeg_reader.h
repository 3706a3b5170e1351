// Reading JPEG files (".JPG", ".JFF"). Unlike the other readers the header
// part leaves the file open and the decoder prepared, and the data part
// continues from the first scan; ReleaseJpeg gives both up when the user
// leaves the information screen instead of loading.
#pragma once

#include "store/pstring.h"

namespace formats {

// Fills ImageDesc (and the grey palette of a grey image) from the frame.
bool ReadJpegHeader(const store::PString& fileName);
// Decodes the rows into the channel, then releases the decoder.
bool ReadJpegImage(const store::PString& fileName, int channel);
// Frees the decoder's buffers and closes the file.
void ReleaseJpeg();

// The decoder is prepared (between a header part and its data part).
bool JpegPrepared();

}  // namespace formats
