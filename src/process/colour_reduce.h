// Colour reduction: a 24-bit RGB image in the line store becomes a palette
// image of at most 256 colours (8 bits a pixel) or at most 16 (4 bits a
// pixel). All palette methods work on a 15-bit cube of colour cells; the
// nearest palette entry is searched once per cell and cached.
#pragma once

#include <array>
#include <cstdint>

#include "store/image_desc.h"
#include "store/pstring.h"

namespace process {

using store::PString;

enum class PaletteMethod : uint8_t {
  k332 = 0,
  kExternal = 1,
  kPopularity = 2,
  kMedianCut = 3,
  kSystem16 = 4,
  kWindows16 = 5,
  kAdaptive16 = 6,  // runs as median cut with 16 colours
  kGrey16 = 7,
};

enum class Diffusion : uint8_t {
  kNone = 0,
  kFloydSteinberg = 1,
  kModifiedFloydSteinberg = 2,
  kZigzag = 3,
};

// The dialog's choices, remembered for the rest of the run.
struct ReduceSettingsRecord {
  uint8_t method = 2;
  uint8_t diffusion = 1;
  uint16_t startIndex = 0;
  uint16_t colourCount = 256;
  PString paletteFile;
};
extern ReduceSettingsRecord ReduceSettings;

inline constexpr int kCellCount = 32768;

// The cell of a colour: each channel rounded to 5 bits, clamped.
constexpr int CellOf(int r, int g, int b) {
  auto five = [](int c) { return (c + 4 > 255 ? 255 : c + 4) >> 3; };
  return five(r) << 10 | five(g) << 5 | five(b);
}
constexpr store::Rgb CellColour(int cell) {
  return {static_cast<uint8_t>((cell >> 10 & 31) * 8), static_cast<uint8_t>((cell >> 5 & 31) * 8),
          static_cast<uint8_t>((cell & 31) * 8)};
}

const std::array<store::Rgb, 16>& SystemPalette();
const std::array<store::Rgb, 16>& WindowsPalette();

// The palette methods on a table of cell counts. They fill the palette's
// entries 0 ... count - 1 and set each mapped cell to its entry; a cell left
// at kUnmapped is searched when a pixel first falls into it.
inline constexpr uint16_t kUnmapped = 256;
struct CellTables {
  std::array<uint16_t, kCellCount> table{};  // counts, then cell -> entry
  std::array<uint16_t, kCellCount> order{};
};
// Popularity: the most frequent cells, skipping near twins of those taken.
void PopularityPalette(CellTables& cells, int count, std::array<store::Rgb, 256>& palette);
// Median cut; returns the boxes made (at most count). The entries behind
// the last box are black and the cells map only to the boxes' entries.
int MedianCut(CellTables& cells, int count, std::array<store::Rgb, 256>& palette);
// Sorts the cell order by count, largest first (quicksort, middle pivot).
void SortCellsByCount(CellTables& cells);

// The colour count a method makes (fixed for all but 1, 2 and 3).
int EffectiveCount(PaletteMethod method, int count);

// Rewrites the image [start, end) of the given width as index rows. The
// rows are written behind the image and the image's bounds move to them
// only when all are written, so a failure leaves the RGB image intact.
bool ReduceColours(int32_t& start, int32_t& end, int32_t width, PaletteMethod method,
                   Diffusion diffusion, int startIndex, int count, const PString& paletteFile);

// ReduceColours on the current image, and the descriptor made a palette
// image on success (ImageModified set).
bool ReduceImage(PaletteMethod method, Diffusion diffusion, int startIndex, int count,
                 const PString& paletteFile);

// ".PAL" files: 768 bytes of R, G, B; of a longer file the last 768 count.
bool ReadPaletteFile(const PString& name, std::array<store::Rgb, 256>& palette);
bool WritePaletteFile(const PString& name, const std::array<store::Rgb, 256>& palette);

}  // namespace process
