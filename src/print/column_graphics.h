// The table-driven driver for printers that print bands of pin columns
// (Epson ESC/P and ESC/P2, IBM Proprinter, ANSI and Siemens printers): the
// horizontal and vertical moves built from the printer's record, and each
// band of dots turned into passes of column bytes.
#pragma once

#include <cstdint>
#include <string>

#include "print/printer_records.h"
#include "store/pstring.h"

namespace print {

// A count as the record sends it: decimal text, else one byte (or, with
// twoBytes, the low byte then the high byte).
std::string RecordCount(const PrinterDef& def, uint32_t value, bool twoBytes = false);

// What precedes every pass: the move of `units` horizontal position units
// from the left edge.
std::string LinePrefix(const PrinterDef& def, int32_t units);
// The feed of `units` vertical feed units from the top of the page.
std::string VerticalFeed(const PrinterDef& def, int32_t units);

// Turns bands of dots into the printer's passes.
class ColumnBander {
 public:
  ColumnBander(const PrinterDef& def, std::string linePrefix);

  // The bytes of one band of rowsUnit x passes rows (1 = ink, the first dot
  // of a row in bit 7): for each pass its pins' columns without the empty
  // ones on the right, and the band feed after the last pass. Empty when
  // the band's shape does not fit the record.
  const std::string& Encode(const uint8_t* band, uint32_t bytesPerRow, uint32_t rowsUnit,
                            uint32_t passes);
  // Encodes the band and sends it; false when the job ends.
  bool ColumnBand(const uint8_t* band, uint32_t bytesPerRow, uint32_t rowsUnit, uint32_t passes);

 private:
  void EncodePass(const uint8_t* band, uint32_t bytesPerRow, uint32_t pass, uint32_t passes);

  const PrinterDef& def_;
  std::string linePrefix_;
  std::string out_;
  std::string columns_;  // one pass's column bytes
};

struct ColumnJob {
  store::PString output;  // print file or port
  uint8_t flags = 7;      // bit 0 start, bit 2 end of job
  uint16_t copies = 1;
  double widthMm = 0, heightMm = 0;
  double xMm = 0, yMm = 0;  // top-left corner from the paper's bottom-left corner
  double paperHeightMm = 297;
};

// Prints the current image on printer index 14-20, 23 or 24; false with
// LastErrorText.
bool PrintColumnGraphics(int printer, const ColumnJob& job);

}  // namespace print
