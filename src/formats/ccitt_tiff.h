// The fax codec connected to TIFF files and the exchange channel.
//
// Reading: DecodeCcittStrip has the signature of the TIFF reader's
// CcittStripDecoder. The reader seeks its file to the strip and points the
// channel's ChannelRead at it (bits reversed for FillOrder 2); the decoder
// reads at most the strip's StripByteCounts entry, writes `rows` rows of
// (width + 7) / 8 bytes through ChannelWrite (0 = white, 1 = black),
// calls ProgressHook(firstRow + i, height - 1) after each row and polls
// AbortHook at rows 0, 32, 64 ... of the strip. Compression 3 is decoded
// two-dimensionally when bit 0 of T4Options (tag 292) is set in
// ImageDesc.Tags. On failure LastErrorText holds the reason (an abort
// leaves the hook's own text) and false is returned.
//
// Writing: WriteCcittData codes the current image's rows, read through the
// channel from ImageStart, as one strip into an open file.
#pragma once

#include <cstdint>

#include "formats/buffered_file.h"

namespace formats {

bool DecodeCcittStrip(uint16_t compression, int32_t width, int32_t height, int32_t firstRow,
                      int32_t rows, int channel);

// The widest image the fax writer takes.
constexpr int32_t kCcittMaxWidth = 32700;

// Codes height rows of bytesPerRow bytes (inverted first for photometric 1,
// BlackIsZero) with compression 2, 3 or 4 at the file's position; dataLength
// := the coded bytes. False with LastErrorText set: "Bild ist zu breit",
// "Kompressionsart nicht unterstützt.", "Schreibfehler - Disk voll?" while
// the rows are coded, "Schreibfehler" for the last bytes, or an abort.
bool WriteCcittData(BufferedFile& file, uint16_t compression, int channel, int32_t width,
                    int32_t height, int32_t bytesPerRow, uint16_t photometric, int32_t& dataLength);

}  // namespace formats
