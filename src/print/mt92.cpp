/*
 * Prints the image as PCL raster pages, one for each copy, inside a single job. PrintMt92 checks
 * copies and resolution before it opens the output; SendStart then sets up the paper and SendPage
 * places and renders each page from the image position noted at the start. PrintAborted carries a
 * failure in either of them to the copy loop.
 */
#include "print/mt92.h"

#include <algorithm>

#include "print/print_output.h"
#include "print/raster_engine.h"
#include "store/channels.h"
#include "store/image_desc.h"

namespace print {
namespace {

// The printer's code of a paper of the table (Letter, Legal, A4, A3), or 0.
int PaperCode(uint16_t paper) {
  switch (paper) {
    case 1:
      return 2;
    case 2:
      return 3;
    case 3:
      return 26;
    case 4:
      return 3420;
    default:
      return 0;
  }
}

void SendStart(const PclJob& job) {
  PrintSend(
      "\x1b*rB\x1b"
      "E");
  SendPrePrint();
  PrintSend("\x1b&l5H\x1b&k0W");
  const int code = PaperCode(job.paper);
  PrintSend(PclCommand("&l", code, 'A'));
  // There is no return value here: the flag keeps the copy loop from sending a page.
  if (code == 0) {
    store::LastErrorText = "Falsches Papierformat konfiguriert.";
    PrintAborted = true;
    return;
  }
  PrintSend(PclCommand("*t", job.resolution, 'R'));
  PrintSend("\x1b*b2M");
}

// One page: the position (horizontal first), the raster width in whole
// bytes, the start and the PackBits rows.
bool SendPage(const PclJob& job, int32_t imagePosition) {
  const uint32_t width = PclDots(job.widthMm, job.resolution);
  // yMm counts from the paper's bottom edge, hence the subtraction. The announced width is rounded
  // up to whole bytes: 1001 dots become 126 bytes, or 1008.
  PrintSend(PclCommand("&a", Decipoints(job.xMm), 'H') +
            PclCommand("&a", Decipoints(job.paperHeightMm - job.yMm), 'V') +
            PclCommand("*v", (int64_t{width} + 7) / 8 * 8, 'S') + "\x1b*r1A" +
            PclCommand("*r", job.resolution / 150, 'Q'));
  store::Channels[store::ImageChannel].ChannelSeek(imagePosition);
  RasterJob raster = RasterJobForImage(width, PclDots(job.heightMm, job.resolution), 1, 0);
  raster.abortCheck = PrintAbortCheck;
  return RenderRaster(raster, PclRowPacked);
}

}  // namespace

bool PrintMt92(const PclJob& job) {
  const bool start = job.flags & 1, end = job.flags & 4;
  if (!CopiesPossible(job)) return false;
  if (!PclResolutionValid(job.resolution, 300)) return false;
  const int32_t imagePosition = store::Channels[store::ImageChannel].ChannelPos();
  if (!OpenPrintOutput(job.output)) return false;
  if (start) SendStart(job);
  const int copies = std::max<int>(job.copies, 1);
  for (int copy = 0; copy < copies && !PrintAborted; ++copy) {
    if (!SendPage(job, imagePosition)) {
      PrintAborted = true;
      break;
    }
    PrintSend("\x1b*rB");
    // Without the end bit the page stays open for a later call.
    if (end) PrintSend("\x0c");
  }
  // Depends on the end bit alone, so the closing reset is issued after an abort too.
  if (end) {
    PrintSend(
        "\x1b"
        "E");
    SendPostPrint();
  }
  const bool closed = ClosePrintOutput();
  return closed && store::LastErrorText.empty();
}

}  // namespace print
