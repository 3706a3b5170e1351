/*
 * Builds the column-printer descriptions as compile-time constants and hands them out by printer
 * index. A family function fills in what related printers share, Interleaved adds the second pass
 * where needed, and each constant then sets its own graphics and band feed strings. PrinterDefFor
 * returns a pointer to one of these constants, so the result stays valid for the whole run and is
 * not to be freed. EncodePrinterDef turns such a description into the fixed byte layout, in which
 * each string has its own offset and maximum length.
 */
#include "print/printer_records.h"

namespace print {
namespace {

using namespace std::string_view_literals;

// The IBM Proprinter's page set-up and moves: 1/216 inch feeds, 1/120 inch
// positions.
constexpr PrinterDef IbmProprinter(uint16_t hDpi, uint16_t vDpi) {
  PrinterDef d;
  d.hDpi = hDpi, d.vDpi = vDpi;
  d.vUnits = 216, d.hUnits = 120;
  // The literal is split because a hex escape takes in every hex digit that follows: "\x1bA" would
  // be read as one escape, not as ESC and "A". The same holds before "2", "d" and "c" below.
  d.lineSpacing =
      "\x1b"
      "A\x0c\x1b"
      "2";
  // The sv suffix keeps the zero byte; a plain literal would be cut off at it when converted to
  // string_view.
  d.pitch = "\x1bI\x00\x12"sv;
  d.fineFeed = "\x1bJ";
  // The string after the count is one zero byte. Without sv it would be empty and nothing would be
  // sent.
  d.position =
      "\x1b"
      "d",
  d.afterPosition = "\x00"sv;
  return d;
}

// Epson ESC/P: 1/180 inch feeds, positions in hUnits.
constexpr PrinterDef Epson(uint16_t hDpi, uint16_t vDpi, uint16_t hUnits) {
  PrinterDef d;
  d.hDpi = hDpi, d.vDpi = vDpi;
  d.vUnits = 180, d.hUnits = hUnits;
  d.init = "\x1b@";
  d.lineSpacing =
      "\x1b"
      "2";
  d.pitch = "\x1bx\x00\x1bP\x12"sv;
  d.fineFeed = "\x1bJ";
  d.position = "\x1b\\", d.afterPosition = "\x00"sv;
  return d;
}

// Two passes of 8 pins per band at twice the resolution, unidirectional.
constexpr PrinterDef Interleaved(PrinterDef d) {
  // A caller must also set bandFeed to what is left of the band height after passFeed: 1 + 23 = 24
  // units. At 216 units per inch that is 1/9 inch, the height of 16 rows at 144 dpi.
  d.extraPasses = 1;
  d.rasterMode = "\x1bU1";
  d.passFeed = "\r\x1bJ\x01";
  return d;
}

constexpr PrinterDef kXl24Lo = [] {
  PrinterDef d = IbmProprinter(120, 72);
  // Eight rows at 72 dpi are 1/9 inch, which is 24 (0x18) feeds of 1/216 inch.
  d.graphics = "\x1bL", d.bandFeed = "\r\x1bJ\x18";
  return d;
}();
constexpr PrinterDef kXl24Hi = [] {
  PrinterDef d = Interleaved(IbmProprinter(240, 144));
  d.graphics = "\x1bZ", d.bandFeed = "\r\x1bJ\x17";
  return d;
}();
constexpr PrinterDef kLqLo = [] {
  PrinterDef d = Epson(120, 60, 120);
  d.graphics = "\x1bL", d.bandFeed = "\r\x1bJ\x18";
  return d;
}();
constexpr PrinterDef kLqHi = [] {
  PrinterDef d = Interleaved(Epson(240, 120, 120));
  d.graphics = "\x1bZ", d.bandFeed = "\r\x1bJ\x17";
  return d;
}();
constexpr PrinterDef kStylus180 = [] {
  PrinterDef d = Epson(180, 180, 180);
  d.bytesPerColumn = 3;
  d.rasterMode = "\x1bU1";
  // Eight rows at 180 dpi need 8 feeds of 1/180 inch; at 360 dpi, below, the same eight rows need
  // 4. The feed follows the 8 pins used, not bytesPerColumn.
  d.graphics = "\x1b*\x27", d.bandFeed = "\r\x1bJ\x08";
  return d;
}();
constexpr PrinterDef kStylus360 = [] {
  PrinterDef d = Epson(360, 360, 180);
  d.bytesPerColumn = 6;
  d.rasterMode = "\x1bU1";
  d.graphics = "\x1b*\x49", d.bandFeed = "\r\x1bJ\x04";
  return d;
}();
constexpr PrinterDef kPt88 = [] {
  PrinterDef d;
  d.bitOrder = 1;
  d.hDpi = 102, d.vDpi = 72, d.vUnits = 72, d.hUnits = 17, d.decimal = true;
  d.init =
      "\x1b"
      "c";
  d.lineSpacing = "\x1b[12x";
  d.pitch = "\x1b[1w";
  // fineFeed stays empty here: the feed is made by repeating "\n", and positions by repeating a
  // blank, instead of sending a count.
  d.afterFeed = "\x1b[1x", d.feedRepeat = "\n";
  d.afterPosition = "\r\x1b[4w", d.positionRepeat = " ";
  d.rasterMode = "\x1b[1x";
  d.graphics = "\x1b[", d.afterCount = "y";
  d.bandFeed = "\r\n";
  return d;
}();
constexpr PrinterDef kAnsi = [] {
  PrinterDef d;
  // Six pins give column values 0 to 63, and the mask lifts them to 0x40 to 0x7F, clear of the
  // control codes.
  d.pins = 6, d.extraPasses = 1, d.bitOrder = 1, d.xorMask = 0x40;
  d.hDpi = 144, d.vDpi = 144, d.vUnits = 720, d.hUnits = 720, d.decimal = true;
  d.init = "\x1b[0;9792s";
  d.lineSpacing = "\x1b[120 G";
  d.pitch = "\x1b[0;10m";
  d.fineFeed = "\x1b[", d.afterFeed = "e";
  d.position = "\x1b[", d.afterPosition = "a";
  d.rasterMode = "\x1b[2{\x1b[1q";
  d.afterCount = "\x1bP", d.afterData = "\x1b\\";
  // The two feeds add up to one band: 5 + 55 = 60 units of 1/720 inch, the height of 2 x 6 rows at
  // 144 dpi. The 5 units alone are one row.
  d.passFeed = "\r\x1b[5e";
  d.bandFeed = "\r\x1b[55e";
  return d;
}();

// Writes a length-prefixed string into a field of maxLength characters.
bool PutString(PrinterDefBytes& bytes, int offset, int maxLength, std::string_view s) {
  // The length is checked before anything is written, so a string that is too long leaves its
  // field zero.
  if (s.size() > static_cast<size_t>(maxLength)) return false;
  bytes[offset] = static_cast<uint8_t>(s.size());
  for (size_t i = 0; i < s.size(); ++i) bytes[offset + 1 + i] = static_cast<uint8_t>(s[i]);
  return true;
}

void PutWord(PrinterDefBytes& bytes, int offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

bool EncodePrinterDef(const PrinterDef& d, PrinterDefBytes& bytes) {
  // Zeroing first gives unused string space a fixed value, and also bytes 95, 100, 105 and 112,
  // which belong to no field.
  bytes.fill(0);
  bytes[0] = d.pins;
  bytes[1] = d.extraPasses;
  bytes[2] = d.bytesPerColumn;
  bytes[3] = d.bitOrder;
  bytes[4] = d.xorMask;
  PutWord(bytes, 5, d.hDpi);
  PutWord(bytes, 7, d.vDpi);
  PutWord(bytes, 9, d.vUnits);
  PutWord(bytes, 11, d.hUnits);
  bytes[13] = d.decimal ? 1 : 0;
  // Each offset points at the length byte, so a field takes maxLength + 1 bytes: init covers 14 to
  // 24 and lineSpacing starts at 25.
  const struct {
    int offset, maxLength;
    std::string_view value;
  } strings[] = {{14, 10, d.init},       {25, 8, d.lineSpacing},   {34, 8, d.pitch},
                 {43, 4, d.fineFeed},    {48, 4, d.afterFeed},     {53, 3, d.feedRepeat},
                 {57, 5, d.position},    {63, 5, d.afterPosition}, {69, 3, d.positionRepeat},
                 {73, 17, d.rasterMode}, {91, 3, d.graphics},      {96, 3, d.afterCount},
                 {101, 3, d.afterData},  {106, 5, d.passFeed},     {113, 6, d.bandFeed}};
  for (const auto& s : strings)
    if (!PutString(bytes, s.offset, s.maxLength, s.value)) return false;
  bytes[120] = static_cast<uint8_t>(d.carriageReturn);
  bytes[121] = static_cast<uint8_t>(d.lineFeed);
  bytes[122] = static_cast<uint8_t>(d.formFeed);
  return true;
}

const PrinterDef* PrinterDefFor(int printer) {
  switch (printer) {
    // Indexes are positions in kPrinterNames; 14 and 23 share one record.
    case 14:
    case 23:
      return &kAnsi;
    case 15:
      return &kLqLo;
    case 16:
      return &kLqHi;
    case 17:
      return &kStylus180;
    case 18:
      return &kStylus360;
    case 19:
      return &kXl24Lo;
    case 20:
      return &kXl24Hi;
    case 24:
      return &kPt88;
    default:
      return nullptr;
  }
}

}  // namespace print
