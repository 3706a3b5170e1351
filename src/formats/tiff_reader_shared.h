// What the two passes of the TIFF reader share: the texts both show and the
// one record the header pass leaves for the data pass.
#pragma once

#include <cstdint>

#include "machine/cp437.h"

namespace formats {

class TiffFile;

namespace tiff_texts {
constexpr auto kNotConforming = "Datei entspricht nicht TIFF-Konvention!"_cp437;
constexpr auto kWrongFormat = "Falsches TIFF-Format!"_cp437;
constexpr auto kHeaderError = "Fehler in TIFF-Header."_cp437;
constexpr auto kDepthUnsupported = "Farbtiefe wird nicht unterstützt"_cp437;
constexpr auto kCompressionUnsupported = "Kompressionsart nicht unterstützt."_cp437;
constexpr auto kStoreFull = "Zuwenig EMS/XMS- oder Plattenspeicher."_cp437;
}  // namespace tiff_texts

// The reader's state between calls. ReadTiffHeader resets it first.
struct TiffReaderState {
  // The file of the header pass while it runs (ReadTagString reads from it);
  // owned by the pass, which clears this before the file closes.
  TiffFile* headerFile = nullptr;
  // Samples per pixel as the file stores them; ImageDesc.SamplesPerPixel
  // counts only those the image keeps (extra samples such as alpha are
  // dropped while the rows are read).
  uint16_t fileSamples = 1;
};
extern TiffReaderState TiffReader;
void ResetTiffReaderState();

}  // namespace formats
