// Converts one image row (already stretched to its width on screen) into
// what the screen stores: unchanged indices where the palette went to the
// DAC, colours through the conversion palette where it did not, and the
// ordered dither where the screen has fewer colours than the image.
#pragma once

#include <cstdint>
#include <vector>

namespace display {

// The shape of a converted row.
enum class RowForm : uint8_t {
  kBits,     // one bit per pixel, first pixel in bit 7 (1-bit screens; plane 0 of
             // a 16-colour screen showing a 1-bit image)
  kNibbles,  // two pixels per byte, first in the high nibble (16-colour screens)
  kPacked,   // 1, 2 or 3 bytes per pixel exactly as screen memory holds them
};

struct ConvertedRow {
  RowForm form = RowForm::kPacked;
  const uint8_t* data = nullptr;  // the output buffer, or the input row when unchanged
  int32_t bytes = 0;
};

struct RowConversion {
  int imageBits = 8;   // 1, 4 (also 2-bit images, widened), 8 or 24
  int screenBits = 8;  // 1, 4, 8, 15, 16 or 24
  bool blueFirst = false;
  // 256 RGB triples: the image's colours when they cannot go to the DAC.
  const uint8_t* conversionPalette = nullptr;
  // The pixel-expansion table for imageBits (1 or 4), or none.
  const uint8_t* expansion = nullptr;
};

// Converts count pixels of row; pixel 0 lies at screen column x of screen
// row y (the dither position). out must hold 3 * count + 8 bytes; a packed
// row (screens of 8 bits and more) is written to exactly its bytes there,
// so that out may be screen memory.
ConvertedRow ConvertImageRow(const RowConversion& how, int x, int y, int32_t count,
                             const uint8_t* row, uint8_t* out);

// A source row in one piece of memory, or in two where it crosses a page of
// the line store: bytes [0, firstBytes) at first, the rest at second.
struct SplitRow {
  const uint8_t* first = nullptr;
  uint32_t firstBytes = 0;
  const uint8_t* second = nullptr;  // null: the row lies in the first piece
  uint32_t secondBytes = 0;
};

// Rows whose screen form is their own bytes, or their own bytes reordered:
// 8-bit images on 8-bit screens and 24-bit images on 24-bit screens.
bool ConvertsInPlace(const RowConversion& how);
// Converts such a row of count pixels where it lies (the same result as
// ConvertImageRow).
void ConvertInPlace(const RowConversion& how, int32_t count, uint8_t* row);
// The same for a row of count pixels in one or two pieces, converted into
// out (exactly its bytes).
void ConvertInPlaceRow(const RowConversion& how, int32_t count, const SplitRow& row, uint8_t* out);

// The screens a 24-bit row converts to while it is stretched (8 and 24 bits).
bool ConvertsMappedRgb(int screenBits);

// The byte offset in the source row of each destination pixel of a 24-bit
// row stretched from oldCount to newCount pixels, as the stretch maps them
// (the offsets rise). Where the processor permutes bytes, the pixels are
// also kept in groups that lie within 128 bytes of the row, each gathered
// by one permutation into the order the conversion how writes.
class RgbColumnMap {
 public:
  struct Group {
    alignas(64) uint8_t index[64];  // output byte -> byte of the 128 from start
    int32_t start = 0;              // the first pixel's source byte
    int32_t first = 0;              // the first pixel
    int32_t count = 0;              // pixels, at most 21
  };

  RgbColumnMap() = default;
  RgbColumnMap(int32_t oldCount, int32_t newCount, const RowConversion& how);

  bool empty() const { return columns_.empty(); }
  const int32_t* columns() const { return columns_.data(); }
  // The groups for a gather in red-first or blue-first order; none where
  // they were made for the other order or not at all.
  const std::vector<Group>* GroupsFor(bool blueFirst) const {
    return !groups_.empty() && blueFirst == groupsBlueFirst_ ? &groups_ : nullptr;
  }

 private:
  std::vector<int32_t> columns_;
  std::vector<Group> groups_;
  bool groupsBlueFirst_ = false;
};

// As ConvertImageRow for a 24-bit row on such a screen, with pixel i taken
// from the byte offset map.columns()[i] of row: the stretch and the
// conversion in one pass (count is the map's new width). out receives
// exactly the row's bytes (count or 3 * count); scratch (3 * count + 8
// bytes) holds the gathered pixels of an 8-bit screen.
ConvertedRow ConvertMappedRgbRow(const RowConversion& how, int x, int y, int32_t count,
                                 const SplitRow& row, const RgbColumnMap& map, uint8_t* out,
                                 uint8_t* scratch);

// The pixel-expansion table: entry b holds the eight bits of b (most
// significant first) for 1-bit images, or the two nibbles of b (high first)
// for 4-bit images. 256 entries of 8 bytes.
void BuildExpansionTable(int imageBits, uint8_t table[2048]);

}  // namespace display
