// Whole small files read and written through DOS, for the palette and
// correction files: errors become LastErrorText by their DOS number (100 for
// a short read, 101 for a short write) and the result is false.
#pragma once

#include <cstdint>
#include <vector>

#include "store/pstring.h"

namespace process {

// The whole file when it holds at most maxBytes; of a longer file the last
// maxBytes when keepTail is set, otherwise it is refused as not ours (a
// short read: the layout it was read for does not end where the file does).
bool ReadSmallFile(const store::PString& name, uint32_t maxBytes, bool keepTail,
                   std::vector<uint8_t>& bytes);
bool WriteSmallFile(const store::PString& name, const std::vector<uint8_t>& bytes);

}  // namespace process
