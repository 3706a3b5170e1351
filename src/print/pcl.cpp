/*
 * Builds PCL jobs from a frame and a page callback, and turns raster bands into row commands.
 * PrintPcl hands PrintPclFrame a callback that sends the position and then the raster;
 * RenderRaster gets PclRowPlain or PclRowPacked as its sink, and these write to the output the
 * frame has opened. The row functions share the static RowBuffer, so one row command must be sent
 * before the next is begun. Failures travel through the return values, LastErrorText and
 * PrintAborted.
 */
#include "print/pcl.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "formats/packbits_encode.h"
#include "machine/cp437.h"
#include "print/print_output.h"
#include "print/raster_engine.h"
#include "store/channels.h"
#include "store/image_desc.h"

namespace print {
namespace {

constexpr double kMmPerInch = 25.4;
// Dots and decipoints beyond these come only from absurd entries; clamping
// them keeps the arithmetic in range (the raster refuses the widths).
constexpr double kMaxDots = 1 << 24;
constexpr double kMaxDecipoints = 1e8;

bool Fail(std::string_view text) {
  store::LastErrorText = store::PString(text);
  return false;
}

// The bytes of one row command, reused from row to row.
std::string RowBuffer;

// Replaces the previous row's contents, so it has to run before the data bytes are appended.
void StartRowCommand(uint32_t count, char command) { RowBuffer = PclCommand("*b", count, command); }

// F0 0F 00 gives 2, and an all-zero row still gives 1.
uint32_t TrimmedLength(const uint8_t* row, uint32_t bytes) {
  while (bytes > 1 && row[bytes - 1] == 0) --bytes;
  return bytes;
}

template <typename SendRow>
bool EachRow(const uint8_t* band, uint32_t bytesPerRow, uint32_t rows, SendRow send) {
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* row = band + size_t{r} * bytesPerRow;
    if (!send(row, TrimmedLength(row, bytesPerRow))) return false;
  }
  return true;
}

// One copy of the raster from the image's first row.
bool SendRaster(const PclJob& job, int32_t imagePosition) {
  // Every copy seeks again, because the channel position is shared and an earlier copy may have
  // moved it.
  store::Channels[store::ImageChannel].ChannelSeek(imagePosition);
  RasterJob raster = RasterJobForImage(PclDots(job.widthMm, job.resolution),
                                       PclDots(job.heightMm, job.resolution), 1, 0);
  raster.abortCheck = PrintAbortCheck;
  // The row coding has to agree with the compression number that SendPclStart announced.
  return RenderRaster(raster, job.compression == 0 ? PclRowPlain : PclRowPacked);
}

}  // namespace

void SendPclStart(const PclJob& job) {
  // The explicit length is needed: a plain literal would end at its first zero byte.
  PrintSend(std::string(1024, '\0'));
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x1b
  // escape.
  PrintSend(
      "\x1b*rB\x1b"
      "E");
  // Comes after the reset, which would undo settings made by the file.
  SendPrePrint();
  PrintSend("\x1b&l0E");
  PrintSend(PclCommand("*t", job.resolution, 'R'));
  if (job.deskJet) PrintSend("\x1b*r2Q");
  PrintSend(PclCommand("*b", job.compression, 'M'));
}

bool PrintPclFrame(const PclJob& job, const std::function<bool(int32_t)>& page) {
  const bool start = job.flags & 1, end = job.flags & 4;
  // The checks come before the output is opened, so a refused job sends nothing.
  if (job.deskJet && !CopiesPossible(job)) return false;
  if (start && !PclResolutionValid(job.resolution, 600)) return false;
  // Remembered once for all copies; the caller must have placed the channel on the image's first
  // row.
  const int32_t imagePosition = store::Channels[store::ImageChannel].ChannelPos();
  if (!OpenPrintOutput(job.output)) return false;
  // DeskJets repeat the whole job for each copy; LaserJets are told the
  // number of copies.
  const int repeats = job.deskJet ? std::max<int>(job.copies, 1) : 1;
  for (int copy = 0; copy < repeats && !PrintAborted; ++copy) {
    if (start) SendPclStart(job);
    if (!page(imagePosition)) {
      // Leaves out the end commands and further copies, but the output is still closed below.
      PrintAborted = true;
      break;
    }
    PrintSend("\x1b*rB");
    if (end) {
      // The count must precede the form feed, which ejects the page it applies to.
      if (!job.deskJet && job.copies > 1) PrintSend(PclCommand("&l", job.copies, 'X'));
      PrintSend(
          "\x0c\x1b"
          "E");
      SendPostPrint();
    }
  }
  const bool closed = ClosePrintOutput();
  return closed && store::LastErrorText.empty();
}

std::string PclCommand(std::string_view group, int64_t value, char command) {
  std::string text = "\x1b";
  text += group;
  text += std::to_string(value);
  text += command;
  return text;
}

uint32_t PclDots(double mm, uint16_t resolution) {
  // 100 mm at 300 dpi is 1181.1, so 1181 dots. The test dots > 0 also turns negative and NaN
  // values into 0.
  const double dots = std::round(mm * resolution / kMmPerInch);
  return dots > 0 ? static_cast<uint32_t>(std::min(dots, kMaxDots)) : 0;
}

int64_t Decipoints(double mm) {
  const double d = std::round(mm * 720 / kMmPerInch);
  return d > 0 ? static_cast<int64_t>(std::min(d, kMaxDecipoints)) : 0;
}

// yMm counts up from the bottom edge while PCL counts down from the top: with paper 297 and y 287,
// 10 mm remain, or 283 decipoints.
std::string PclPosition(const PclJob& job) {
  return PclCommand("&a", Decipoints(job.paperHeightMm - job.yMm), 'V') +
         PclCommand("&a", Decipoints(job.xMm), 'H');
}

bool PclResolutionValid(uint16_t resolution, uint16_t maximum) {
  if (resolution >= 75 && resolution <= maximum && resolution % 75 == 0) return true;
  return Fail("Falsche Auflösung"_cp437);
}

bool CopiesPossible(const PclJob& job) {
  // Flags 7 pass with two copies, flags 3 do not.
  if (job.copies <= 1 || (job.flags & 5) == 5) return true;
  return Fail("Seitenaufbau nur für Einzelausdruck möglich"_cp437);
}

bool SendPackedRow(const uint8_t* bytes, uint32_t count, char command) {
  static std::vector<uint8_t> packed;
  // The buffer gets the worst-case size first, since coding can lengthen a row.
  packed.resize(formats::PackbitsBound(count));
  const uint32_t n = formats::PackbitsEncodeRow(bytes, count, packed.data());
  // The command carries the packed length, so it can only be built after coding.
  StartRowCommand(n, command);
  RowBuffer.append(reinterpret_cast<const char*>(packed.data()), n);
  return PrintSendRaw(RowBuffer.data(), static_cast<uint32_t>(RowBuffer.size()));
}

bool PclRowPlain(const uint8_t* band, uint32_t bytesPerRow, uint32_t rowsUnit, uint32_t passes) {
  return EachRow(band, bytesPerRow, rowsUnit * passes, [](const uint8_t* row, uint32_t n) {
    StartRowCommand(n, 'W');
    RowBuffer.append(reinterpret_cast<const char*>(row), n);
    return PrintSendRaw(RowBuffer.data(), static_cast<uint32_t>(RowBuffer.size()));
  });
}

bool PclRowPacked(const uint8_t* band, uint32_t bytesPerRow, uint32_t rowsUnit, uint32_t passes) {
  return EachRow(band, bytesPerRow, rowsUnit * passes,
                 [](const uint8_t* row, uint32_t n) { return SendPackedRow(row, n, 'W'); });
}

bool PrintPcl(const PclJob& job) {
  return PrintPclFrame(job, [&job](int32_t imagePosition) {
    // The raster starts at the current position, so the position goes first.
    PrintSend(PclPosition(job) + "\x1b*r1A");
    return SendRaster(job, imagePosition);
  });
}

}  // namespace print
