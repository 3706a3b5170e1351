/*
 * Drives pin printers entirely from the strings and numbers of a PrinterDef record.
 * PrintColumnGraphics computes the size in dots, the line prefix and the page feed once, then
 * RenderRaster hands bands of dots through a sink to a ColumnBander, which encodes and sends them.
 * The image channel's position is noted before the output is opened and sought again for each
 * copy, so that every copy starts at the same row. Failures travel as false with
 * store::LastErrorText, while PrintAborted is shared with the output code and has to be set before
 * ClosePrintOutput.
 */
#include "print/column_graphics.h"

#include <algorithm>
#include <cmath>

#include "machine/cp437.h"
#include "print/print_output.h"
#include "print/raster_engine.h"
#include "store/channels.h"
#include "store/image_desc.h"

namespace print {
namespace {

constexpr double kMmPerInch = 25.4;
// The column count is sent in two bytes; moves beyond any paper are cut
// short so that they stay a few thousand bytes.
constexpr double kMaxDots = 65535;
constexpr double kMaxMoveUnits = 1 << 20;

void AppendTimes(std::string& out, std::string_view s, uint32_t times) {
  for (uint32_t i = 0; i < times; ++i) out += s;
}

// round(perInch x mm / 25.4), within [low, high].
int32_t Units(double perInch, double mm, double low, double high) {
  // NaN is tested first because clamp would pass it through and converting it to an integer is
  // undefined. Example: 180 per inch and 10 mm give 1800 / 25.4 = 70.87, hence 71.
  const double v = std::round(perInch * mm / kMmPerInch);
  return static_cast<int32_t>(std::isnan(v) ? low : std::clamp(v, low, high));
}

}  // namespace

// A binary count without twoBytes keeps just the low 8 bits: 300 would go out as 44, and with
// twoBytes as 44 then 1.
std::string RecordCount(const PrinterDef& def, uint32_t value, bool twoBytes) {
  if (def.decimal) return std::to_string(value);
  std::string s(1, static_cast<char>(value & 0xFF));
  if (twoBytes) s += static_cast<char>((value >> 8) & 0xFF);
  return s;
}

std::string LinePrefix(const PrinterDef& def, int32_t units) {
  uint32_t n = static_cast<uint32_t>(std::max(units, 0));
  std::string s;
  if (n >= 256) {
    // Coarse spacing with blanks at 10 characters per inch, the rest fine.
    const uint32_t perSpace = std::max(def.hUnits / 10, 1);
    // With hUnits 120 a blank is 12 units wide, so a move of 310 becomes 25 blanks (300 units) and
    // leaves 10 for the fine move.
    s += def.pitch;
    s.append(n / perSpace, ' ');
    n %= perSpace;
  }
  s += def.position;
  if (!def.position.empty()) s += RecordCount(def, n);
  s += def.afterPosition;
  AppendTimes(s, def.positionRepeat, n);
  return s;
}

// Whole lines first, then the remainder in fine units. With vUnits 180 a line is 30 units, so 100
// units give 3 line feeds and a rest of 10.
std::string VerticalFeed(const PrinterDef& def, int32_t units) {
  const uint32_t m = static_cast<uint32_t>(std::max(units, 0));
  const uint32_t line = std::max(def.vUnits * 12 / 72, 1);  // one line at 6 lines per inch
  std::string s(m / line, def.lineFeed);
  const uint32_t rest = m % line;
  if (!def.fineFeed.empty()) s += std::string(def.fineFeed) + RecordCount(def, rest);
  s += def.afterFeed;
  AppendTimes(s, def.feedRepeat, rest);
  return s;
}

ColumnBander::ColumnBander(const PrinterDef& def, std::string linePrefix)
    : def_(def), linePrefix_(std::move(linePrefix)) {}

// The returned reference points to out_, which the next call clears, so the bytes must be used
// before then. The limit of 8 pins guards the eight-entry arrays and the single column byte in
// EncodePass.
const std::string& ColumnBander::Encode(const uint8_t* band, uint32_t bytesPerRow,
                                        uint32_t rowsUnit, uint32_t passes) {
  out_.clear();
  if (rowsUnit != def_.pins || passes != def_.extraPasses + 1u || def_.pins > 8) return out_;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    if (pass > 0) out_ += def_.passFeed;
    EncodePass(band, bytesPerRow, pass, passes);
  }
  out_ += def_.bandFeed;
  return out_;
}

void ColumnBander::EncodePass(const uint8_t* band, uint32_t bytesPerRow, uint32_t pass,
                              uint32_t passes) {
  const uint32_t pins = def_.pins, perColumn = def_.bytesPerColumn;
  columns_.assign(size_t{bytesPerRow} * 8 * perColumn, '\0');
  const uint8_t* rows[8] = {};
  // Passes interleave their rows: with 8 pins and 2 passes, pass 0 takes rows 0, 2 to 14 and pass
  // 1 rows 1, 3 to 15.
  for (uint32_t i = 0; i < pins; ++i) rows[i] = band + size_t{pass + i * passes} * bytesPerRow;
  uint32_t used = 0;  // columns up to the last one with a dot
  for (uint32_t b = 0; b < bytesPerRow; ++b) {
    uint8_t pinBytes[8] = {};
    bool any = false;
    for (uint32_t i = 0; i < pins; ++i) any |= (pinBytes[i] = rows[i][b]) != 0;
    // Eight blank columns can be skipped because assign has already zeroed them.
    if (!any) continue;
    for (uint32_t k = 0; k < 8; ++k) {
      uint8_t column = 0;
      // Turns one dot column upright: dots on pins 0 and 2 give 0x05 with bitOrder set and 0xA0
      // without it.
      for (uint32_t i = 0; i < pins; ++i)
        if (pinBytes[i] & (0x80 >> k))
          column |= static_cast<uint8_t>(def_.bitOrder ? 1u << i : 0x80u >> i);
      if (column == 0) continue;
      columns_[size_t{b * 8 + k} * perColumn] = static_cast<char>(column);
      used = b * 8 + k + 1;
    }
  }
  const size_t bytes = size_t{used} * perColumn;
  // The mask comes after the search for dots, so blank columns left of the last dot are masked
  // too, while those to the right are still dropped.
  if (def_.xorMask != 0)
    for (size_t i = 0; i < bytes; ++i) columns_[i] = static_cast<char>(columns_[i] ^ def_.xorMask);
  out_ += linePrefix_;
  out_ += def_.graphics;
  // A record with afterData closes its data with that string and gets no count. Otherwise the
  // count is in columns, not bytes.
  if (def_.afterData.empty()) out_ += RecordCount(def_, used, true);
  out_ += def_.afterCount;
  out_.append(columns_, 0, bytes);
  out_ += def_.afterData;
}

bool ColumnBander::ColumnBand(const uint8_t* band, uint32_t bytesPerRow, uint32_t rowsUnit,
                              uint32_t passes) {
  const std::string& bytes = Encode(band, bytesPerRow, rowsUnit, passes);
  if (bytes.empty()) {
    store::LastErrorText = "Interner Fehler!";
    return false;
  }
  return PrintSendRaw(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool PrintColumnGraphics(int printer, const ColumnJob& job) {
  const bool start = job.flags & 1, end = job.flags & 4;
  // Copies are made by repeating the whole page in the loop below, which needs the start and the
  // end of the page in the same call.
  if (job.copies > 1 && !(start && end)) {
    store::LastErrorText = "Seitenaufbau nur für Einzelausdruck möglich"_cp437;
    return false;
  }
  const PrinterDef* def = PrinterDefFor(printer);
  if (!def) {
    store::LastErrorText = "Kein Treiber für diesen Druckertyp vorhanden"_cp437;
    return false;
  }
  const int32_t imagePos = store::Channels[store::ImageChannel].ChannelPos();
  if (!OpenPrintOutput(job.output)) return false;
  if (start) {
    PrintSend(def->init);
    SendPrePrint();
  }
  // Sizes of less than a dot still print one.
  const auto width = static_cast<uint32_t>(Units(def->hDpi, job.widthMm, 1, kMaxDots));
  const auto height = static_cast<uint32_t>(Units(def->vDpi, job.heightMm, 1, kMaxDots));
  ColumnBander bander(*def, LinePrefix(*def, Units(def->hUnits, job.xMm, 0, kMaxMoveUnits)));
  // yMm is measured from the bottom but paper feeds from the top: on 297 mm paper a top edge at
  // 200 mm needs a feed of 97 mm.
  const std::string feed =
      VerticalFeed(*def, Units(def->vUnits, job.paperHeightMm - job.yMm, 0, kMaxMoveUnits));
  RasterJob raster = RasterJobForImage(width, height, def->pins, def->extraPasses);
  raster.abortCheck = PrintAbortCheck;
  const BandSink sink = [&bander](const uint8_t* band, uint32_t bytesPerRow, uint32_t rowsUnit,
                                  uint32_t passes) {
    return bander.ColumnBand(band, bytesPerRow, rowsUnit, passes);
  };
  bool ok = true;
  for (uint32_t copy = 0; copy < job.copies && ok; ++copy) {
    if (start) PrintSend(def->lineSpacing);
    PrintSend(feed);
    PrintSend(def->rasterMode);
    store::Channels[store::ImageChannel].ChannelSeek(imagePos);
    ok = RenderRaster(raster, sink) && !PrintAborted;
    if (ok && end)
      PrintSend(std::string(def->lineSpacing) + std::string(def->pitch) + def->formFeed);
  }
  if (ok && end) {
    PrintSend(def->init);
    SendPostPrint();
  }
  if (!ok) PrintAborted = true;  // a print file of a failed job is not kept
  const bool closed = ClosePrintOutput();
  // An error text left by an earlier step makes the result false even when rendering and closing
  // succeeded.
  return ok && closed && store::LastErrorText.empty();
}

}  // namespace print
