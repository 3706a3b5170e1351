/*
 * Answers the save dialog's questions from the tables of formats and compressions and from
 * SaveChoices, the state shared by all these functions. An entry is tested against the image's
 * photometric value and sample size, and a remembered choice the image doesn't allow gives way to
 * the first allowed one without being overwritten. SaveTiffWithChoices finally carries the choices
 * into ImageDesc and runs the TIFF writer.
 */
#include "formats/save_choices.h"

#include "formats/tiff_writer.h"
#include "store/files.h"
#include "store/image_desc.h"

namespace formats {

SaveChoicesRecord SaveChoices;

namespace {

constexpr size_t kMaxSaveDirectory = 67;
constexpr size_t kMaxFileName = 79;
// These are positions in kSaveCompressions, not TIFF codes (LZW is entry 4 with code 5), so they
// must follow any reordering of that table.
constexpr int kLzwIndex = 4;
constexpr int kPackbitsIndex = 1;

}  // namespace

bool FormatAvailable(int format, uint16_t photometric) {
  if (format < 0 || format >= static_cast<int>(kSaveFormats.size()) || photometric > 4)
    return false;
  return kSaveFormats[static_cast<size_t>(format)].availableForPhotometric[photometric];
}

// Colour images ignore the sample size; for Photometric 0 and 1 it decides between the bilevel and
// grey columns. LZW is thus refused at 1 bit and allowed at 8.
bool CompressionAvailable(int compression, uint16_t photometric, uint16_t bitsPerSample) {
  if (compression < 0 || compression >= static_cast<int>(kSaveCompressions.size())) return false;
  const SaveCompression& c = kSaveCompressions[static_cast<size_t>(compression)];
  if (photometric == 2 || photometric == 3) return c.colour;
  if (photometric <= 1) return bitsPerSample == 1 ? c.bilevel : c.grey;
  return false;
}

int PreselectedFormat(uint16_t photometric) {
  if (FormatAvailable(SaveChoices.format, photometric)) return SaveChoices.format;
  for (int f = 0; f < static_cast<int>(kSaveFormats.size()); ++f) {
    if (FormatAvailable(f, photometric)) return f;
  }
  return 0;
}

// With LZW remembered, a 1-bit image of Photometric 1 gets entry 0, uncompressed, while
// SaveChoices keeps LZW for the next image.
int PreselectedCompression(uint16_t photometric, uint16_t bitsPerSample) {
  if (CompressionAvailable(SaveChoices.compression, photometric, bitsPerSample)) {
    return SaveChoices.compression;
  }
  for (int c = 0; c < static_cast<int>(kSaveCompressions.size()); ++c) {
    if (CompressionAvailable(c, photometric, bitsPerSample)) return c;
  }
  return 0;
}

store::PString ProposedSaveName(const store::PString& imageName, int format) {
  store::PString directory, name, extension;
  store::SplitPath(imageName, directory, name, extension);
  if (SaveChoices.SaveDirectory.empty())
    SaveChoices.SaveDirectory = directory.substr(0, kMaxSaveDirectory);
  const SaveFormat& f = kSaveFormats[static_cast<size_t>(format >= 0 && format < 4 ? format : 0)];
  // No separator is added, so SaveDirectory has to end in its own. A full 67-character directory,
  // an 8-character name, the dot and a 3-character extension make exactly 79.
  store::PString proposed = SaveChoices.SaveDirectory + name + "." + store::PString(f.extension);
  if (proposed.size() > kMaxFileName) proposed.resize(kMaxFileName);
  return proposed;
}

void RememberSaveDirectory(const store::PString& chosenName) {
  store::PString directory, name, extension;
  store::SplitPath(chosenName, directory, name, extension);
  SaveChoices.SaveDirectory = directory.substr(0, kMaxSaveDirectory);
}

bool PackbitsWarningApplies(int compression, uint16_t bitsPerSample) {
  return compression == kPackbitsIndex && bitsPerSample > 1;
}

bool StripSizeQuestionApplies(int compression) { return compression == kLzwIndex; }

// Palette images (Photometric 3) are left out even though LZW is open to them.
bool DifferencingQuestionApplies(int compression, uint16_t bitsPerSample, uint16_t photometric) {
  return compression == kLzwIndex && bitsPerSample == 8 && photometric <= 2;
}

bool SaveTiffWithChoices(const store::PString& fileName, int channel) {
  auto& d = store::ImageDesc;
  const int compression = SaveChoices.compression;
  if (!CompressionAvailable(compression, d.Photometric, d.BitsPerSample)) {
    store::LastErrorText = "Kompressionsart nicht unterstützt."_cp437.Str();
    return false;
  }
  // Kept so that a failed save can put ImageDesc back as it was; after a success the new values
  // stay.
  const uint16_t oldCompression = d.Compression, oldPredictor = d.Predictor;
  d.Compression = kSaveCompressions[static_cast<size_t>(compression)].code;
  if (DifferencingQuestionApplies(compression, d.BitsPerSample, d.Photometric)) {
    // In TIFF, predictor 2 is horizontal differencing and 1 is none.
    d.Predictor = SaveChoices.horizontalDifferencing ? 2 : 1;
  }
  // An index outside the table falls back to entry 1, 16384 bytes.
  const int strip =
      SaveChoices.stripSize >= 0 && SaveChoices.stripSize < 3 ? SaveChoices.stripSize : 1;
  if (!WriteTiff(fileName, channel, kStripSizes[static_cast<size_t>(strip)].bytes,
                 SaveChoices.byteOrder == 0)) {
    d.Compression = oldCompression;
    d.Predictor = oldPredictor;
    return false;
  }
  store::ImageModified = false;
  return true;
}

}  // namespace formats
