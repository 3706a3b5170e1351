// The descriptions of the dot-matrix, ink-jet and ANSI printers that print
// bands of pin columns: how many pins a pass uses, how columns are coded,
// the resolutions and feed units, and the control strings the column
// graphics driver sends. The records are kept as typed constants; their
// 123-byte form (length-prefixed strings, little-endian words) is what a
// record looks like in the work area.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace print {

struct PrinterDef {
  uint8_t pins = 8;            // dots per column used: 8 or 6
  uint8_t extraPasses = 0;     // 1: two interleaved passes per band
  uint8_t bytesPerColumn = 1;  // only the first carries dots
  uint8_t bitOrder = 0;        // 0: first pin in bit 7, 1: in bit 0
  uint8_t xorMask = 0;         // applied to every column byte
  uint16_t hDpi = 0, vDpi = 0;
  uint16_t vUnits = 0;              // vertical feed units per inch
  uint16_t hUnits = 0;              // horizontal position units per inch
  bool decimal = false;             // counts as decimal text, else as bytes
  std::string_view init;            // job start and job end
  std::string_view lineSpacing;     // page start and before the final form feed
  std::string_view pitch;           // 10 characters per inch for coarse spacing
  std::string_view fineFeed;        // followed by the count
  std::string_view afterFeed;       // after the fine feed
  std::string_view feedRepeat;      // sent count times for the fine feed
  std::string_view position;        // horizontal position, followed by the count
  std::string_view afterPosition;   // after the position count
  std::string_view positionRepeat;  // sent count times for fine spacing
  std::string_view rasterMode;      // before the first band
  std::string_view graphics;        // before each pass
  std::string_view afterCount;      // after the column count, before the data
  std::string_view afterData;       // not empty: no column count is sent
  std::string_view passFeed;        // between the passes of one band
  std::string_view bandFeed;        // after each band
  char carriageReturn = '\r', lineFeed = '\n', formFeed = '\f';
};

inline constexpr int kPrinterDefBytes = 123;
using PrinterDefBytes = std::array<uint8_t, kPrinterDefBytes>;

// The record's bytes in the work area's layout; false when a string is
// longer than its field.
bool EncodePrinterDef(const PrinterDef& def, PrinterDefBytes& bytes);

// The record of a printer index (14-20, 23, 24), or null for any other.
const PrinterDef* PrinterDefFor(int printer);

}  // namespace print
