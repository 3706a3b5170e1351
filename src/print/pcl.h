// The HP PCL drivers' shared job and the mono driver for the LaserJets and
// the mono DeskJets: a raster of one bit per dot, sent row by row as
// ESC * b n W, plain or PackBits-coded, positioned in decipoints.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "store/pstring.h"

namespace print {

// One PCL job as the print dialog fixes it.
struct PclJob {
  store::PString output;  // print file or port
  uint8_t flags = 7;      // bit 0 start, bit 2 end of job
  uint16_t copies = 1;
  // Size, and the image's top-left corner from the paper's bottom-left
  // corner.
  double widthMm = 0, heightMm = 0, xMm = 0, yMm = 0;
  double paperHeightMm = 297;
  uint16_t paper = 3;  // index into the paper table
  uint16_t resolution = 300;
  uint8_t compression = 2;  // 0 plain rows, 2 PackBits
  bool deskJet = false;     // copies by repeating the job
  uint8_t planes = 3;       // colour DeskJets: 3 (CMY) or 4 (KCMY)
};

// Prints the current image; false with LastErrorText (or an abort).
bool PrintPcl(const PclJob& job);

// The printers of the list that speak PCL (3 ... 13, 21, 22), and the job
// handed to their driver with the printer's resolution, compression,
// DeskJet handling and planes.
bool IsPclPrinter(uint8_t printer);
bool PrintOnPclPrinter(uint8_t printer, PclJob job);

// Band sinks of the raster engine: each row as ESC * b n W with its
// trailing zero bytes removed (one byte kept), plain or PackBits-coded.
bool PclRowPlain(const uint8_t* band, uint32_t bytesPerRow, uint32_t rowsUnit, uint32_t passes);
bool PclRowPacked(const uint8_t* band, uint32_t bytesPerRow, uint32_t rowsUnit, uint32_t passes);

// The pieces the PCL drivers share.

// ESC, the group ("*b"), the number in decimal and the command letter.
std::string PclCommand(std::string_view group, int64_t value, char command);
// Millimetres as dots (rounded) and as decipoints (rounded, never below 0).
uint32_t PclDots(double mm, uint16_t resolution);
int64_t Decipoints(double mm);
// ESC & a v V and ESC & a h H: the image's top-left corner (vertical first).
std::string PclPosition(const PclJob& job);
// A multiple of 75 dpi from 75 to `maximum`; else "Falsche Auflösung".
bool PclResolutionValid(uint16_t resolution, uint16_t maximum);
// Several copies made by repeating the job need its start and end; else
// "Seitenaufbau nur für Einzelausdruck möglich".
bool CopiesPossible(const PclJob& job);
// Job start (flag bit 0): 1024 zero bytes, the reset, PREPRINT.PRN, the
// resolution, for DeskJets the raster quality, and the compression.
void SendPclStart(const PclJob& job);
// The job of the LaserJets and DeskJets around one page per copy: the
// checks, the channel, the start, page(image position) from the position
// to the raster, ESC * r B, and the end (copies, form feed, reset,
// POSTPRNT.PRN). A page that returns false ends the job.
bool PrintPclFrame(const PclJob& job, const std::function<bool(int32_t)>& page);
// Sends ESC * b n, the letter and the PackBits code of the bytes.
bool SendPackedRow(const uint8_t* bytes, uint32_t count, char command);

}  // namespace print
