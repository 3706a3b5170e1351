/*
 * Folds the current correction into the image itself and keeps the display palette in step with
 * it. ApplyCorrectionToImage sorts the image into grey, RGB or the rest: grey and RGB pixels are
 * rewritten block by block in the image store, while the rest just take the corrected palette. The
 * palette functions share two copies in CorrectionState, the uncorrected palette and the one last
 * shown, and compare the latter with store::Palette. The correction is made neutral last, because
 * the earlier steps read its tables.
 */
#include "process/colour_correction_apply.h"

#include <algorithm>
#include <vector>

#include "machine/cp437.h"
#include "process/colour_correction.h"
#include "process/colour_correction_rows.h"
#include "process/image_rows.h"
#include "store/hooks.h"

namespace process {

void (*RebuildGreyPaletteHook)() = nullptr;

namespace {

// Rows are read and written in blocks of about this size.
constexpr int64_t kBlockBytes = 64 * 1024;

bool SamePalette(const PaletteArray& a, const PaletteArray& b) {
  return std::equal(a.begin(), a.end(), b.begin(), [](const store::Rgb& x, const store::Rgb& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b;
  });
}

// Reads the image's rows in blocks, lets `change` rewrite each block of
// `rows` rows in place and writes it back where it was.
template <typename Change>
bool RewriteBlocks(const store::ImageDescRecord& d, Change change) {
  const int64_t rowBytes = d.BytesPerRow;
  const int32_t rows = d.Height;
  // An image without rows or bytes counts as done, so the caller still resets the correction.
  if (rowBytes <= 0 || rows <= 0) return true;
  // Whole rows per block, and at least one when a row exceeds 64 KB. Rows of 1920 bytes give 34
  // per block, so 100 rows go as 34, 34 and 32.
  const int32_t rowsPerBlock = static_cast<int32_t>(std::max<int64_t>(1, kBlockBytes / rowBytes));
  std::vector<uint8_t> block(static_cast<size_t>(rowBytes * std::min(rowsPerBlock, rows)));
  for (int32_t y = 0; y < rows; y += rowsPerBlock) {
    store::ProgressHook(y, rows);
    const int32_t n = std::min(rowsPerBlock, rows - y);
    const int64_t at = store::ImageStart + int64_t{y} * rowBytes;
    const uint32_t bytes = static_cast<uint32_t>(n * rowBytes);
    if (!ReadImageBytes(at, block.data(), bytes)) {
      store::LastErrorText = "Lesefehler"_cp437.Str();
      return false;
    }
    change(block.data(), n);
    if (!WriteImageBytes(at, block.data(), bytes)) {
      store::LastErrorText = "Zuwenig EMS/XMS- oder Plattenspeicher."_cp437.Str();
      return false;
    }
  }
  // The loop reports only the starts of blocks; this call reports completion.
  store::ProgressHook(rows, rows);
  return true;
}

template <typename Change>
bool RewriteRows(const store::ImageDescRecord& d, Change change) {
  return RewriteBlocks(d, [&](uint8_t* block, int32_t rows) {
    for (int32_t r = 0; r < rows; ++r) change(block + int64_t{r} * d.BytesPerRow);
  });
}

// Grey pixels of 1 to 8 bits: each value v becomes its corrected grey level
// at the image's depth (mirrored when white is zero). Packed bytes go
// through one table that maps all pixels of a byte at once.
bool ApplyToGrey(const store::ImageDescRecord& d) {
  const int bits = d.BitsPerSample;
  const int maxValue = (1 << bits) - 1;
  const PaletteArray corrected = CorrectedPalette();
  std::array<uint8_t, 256> value{};
  for (int v = 0; v <= maxValue; ++v) {
    // The pixel value is the palette index and the red entry its grey. At 4 bits a red of 200
    // becomes level 12, stored as 3 when white is zero.
    const int level = corrected[static_cast<size_t>(v)].r >> (8 - bits);
    value[v] = static_cast<uint8_t>(d.Photometric == 0 ? maxValue - level : level);
  }
  // With 2 bits and a table that turns v into 3 - v, byte 0x1B (0, 1, 2, 3) becomes 0xE4 (3, 2, 1,
  // 0).
  std::array<uint8_t, 256> byteMap{};
  for (int b = 0; b < 256; ++b) {
    int out = 0;
    for (int shift = 8 - bits; shift >= 0; shift -= bits)
      out |= value[(b >> shift) & maxValue] << shift;
    byteMap[b] = static_cast<uint8_t>(out);
  }
  const int64_t usedBits = int64_t{d.Width} * bits;
  const int64_t usedBytes = std::min<int64_t>((usedBits + 7) / 8, d.BytesPerRow);
  // The bits behind the last pixel stay zero.
  const uint8_t lastMask = usedBits % 8 ? static_cast<uint8_t>(0xFF00 >> (usedBits % 8)) : 0xFF;
  return RewriteRows(d, [&](uint8_t* row) {
    for (int64_t i = 0; i < usedBytes; ++i) row[i] = byteMap[row[i]];
    // Needed because byteMap also maps the padding bits, and value[0] need not be 0. Ten 1-bit
    // pixels use 2 bytes and give the mask 0xC0.
    if (usedBytes > 0) row[usedBytes - 1] &= lastMask;
  });
}

ChannelTable Identity() {
  ChannelTable t;
  for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  return t;
}

bool ApplyToRgb(const store::ImageDescRecord& d) {
  std::array<ChannelTable, 3> tables;
  std::array<ChannelCorrection, 3> values;
  for (int c = 0; c < 3; ++c) {
    const bool masked = CorrectionState.mask >> c & 1;
    tables[c] = masked ? CorrectionState.tables[c] : Identity();
    // Neutral values go with the identity table: RgbRowMapper uses its line arithmetic only if the
    // values reproduce all three tables exactly.
    values[c] = masked ? CorrectionState.current.channel[c] : ChannelCorrection{};
  }
  const int chroma = CorrectionState.current.chroma;
  const ChromaMapper chromaMapper(chroma);
  const int32_t pixels = static_cast<int32_t>(std::min<int64_t>(d.Width, d.BytesPerRow / 3));
  const size_t rowBytes = static_cast<size_t>(pixels) * 3;
  const RgbRowMapper mapper(tables, values, int64_t{d.Height} * d.BytesPerRow);
  // Rows without padding are mapped as one run.
  const bool packed = int64_t{pixels} * 3 == d.BytesPerRow;
  return RewriteBlocks(d, [&](uint8_t* block, int32_t rows) {
    // Padding must stay out of a run, since the mappers take bytes in threes from its start. With
    // 303 pixel bytes in a 304-byte row, the spare byte would pass as red and shift the channels
    // of the next row.
    const size_t runs = packed ? 1 : static_cast<size_t>(rows);
    const size_t run = packed ? rowBytes * static_cast<size_t>(rows) : rowBytes;
    for (size_t r = 0; r < runs; ++r) {
      uint8_t* bytes = block + r * static_cast<size_t>(d.BytesPerRow);
      mapper.Map(bytes, run);
      if (chroma != 256) chromaMapper.Map(bytes, run);
    }
  });
}

}  // namespace

const PaletteArray& UnchangedPalette() {
  CorrectionStateRecord& s = CorrectionState;
  // Without the comparison, a palette already corrected could be taken as the source and corrected
  // again.
  if (!s.paletteSaved || !SamePalette(store::Palette, s.shownPalette)) SaveUnchangedPalette();
  return s.unchangedPalette;
}

void SaveUnchangedPalette() {
  CorrectionState.unchangedPalette = store::Palette;
  CorrectionState.shownPalette = store::Palette;
  CorrectionState.paletteSaved = true;
}

PaletteArray CorrectedPalette() {
  const std::array<ChannelTable, 3>& t = CorrectionState.tables;
  const int chroma = CorrectionState.current.chroma;
  const LumaTables luma = BuildLumaTables(7);
  PaletteArray palette = UnchangedPalette();
  for (store::Rgb& c : palette) {
    c = {t[0][c.r], t[1][c.g], t[2][c.b]};
    ApplyChroma(c.r, c.g, c.b, chroma, luma);
  }
  return palette;
}

void ShowCorrectedPalette() {
  // The old shownPalette must still be in place here, as CorrectedPalette compares it with the
  // display palette; it is updated afterwards.
  store::Palette = CorrectedPalette();
  CorrectionState.shownPalette = store::Palette;
}

bool CorrectionPending() {
  for (const ChannelCorrection& c : CorrectionState.current.channel)
    if (c != ChannelCorrection{}) return true;
  return false;
}

bool ApplyCorrectionToImage() {
  const store::ImageDescRecord& d = store::ImageDesc;
  const bool grey = d.Photometric <= 1 && d.SamplesPerPixel == 1 &&
                    (d.BitsPerSample == 1 || d.BitsPerSample == 2 || d.BitsPerSample == 4 ||
                     d.BitsPerSample == 8);
  const bool rgb =
      d.Photometric == 2 && d.SamplesPerPixel == 3 && d.BitsPerSample == 8 && d.Planes <= 1;
  if (d.Photometric <= 2 && !grey && !rgb) {
    store::LastErrorText = "Bilddatenformat nicht unterstützt"_cp437.Str();
    return false;
  }
  if (d.BytesPerRow < PackedRowBytes(d, d.Width)) {
    store::LastErrorText = "Bilddatenformat nicht unterstützt"_cp437.Str();
    return false;
  }
  bool done = true;
  if (grey) {
    done = ApplyToGrey(d);
    if (done && RebuildGreyPaletteHook) RebuildGreyPaletteHook();
  } else if (rgb) {
    done = ApplyToRgb(d);
    // The pixels now carry the correction, so the display palette goes back to the uncorrected
    // one.
    if (done) store::Palette = UnchangedPalette();
  } else {
    store::Palette = CorrectedPalette();
  }
  // Runs after a failed rewrite too, before the early return that leaves the correction as it was.
  SeekImageEnd();
  if (!done) return false;
  ResetCorrection();
  // Comes after the branches have set store::Palette, so that the final palette becomes the new
  // uncorrected one.
  SaveUnchangedPalette();
  CorrectionState.pending = false;
  store::ImageModified = true;
  return true;
}

// False means either a neutral correction, with the image untouched, or a failed application.
bool ApplyPendingCorrection() { return CorrectionPending() && ApplyCorrectionToImage(); }

}  // namespace process
