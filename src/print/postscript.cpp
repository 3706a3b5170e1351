/*
 * Writes the image as PostScript text: header, drawing procedure, its arguments, then the samples
 * as hex digits that the procedure reads from the same stream. PrintPostScript sets this order.
 * SendProcedure and HexRow must choose the same sample format for an image, because the procedure
 * reads a fixed number of bytes per row and would lose step otherwise. Errors are left in
 * LastErrorText and PrintAborted, and the output is closed in either case.
 */
#include "print/postscript.h"

#include <array>
#include <cstdio>
#include <vector>

#include "print/grey_weights.h"
#include "print/print_output.h"
#include "process/image_rows.h"
#include "process/row_unpack.h"
#include "store/hooks.h"
#include "store/image_desc.h"

namespace print {
namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr char kCrLf[] = "\r\n";

constexpr std::array<std::array<char, 2>, 256> kHex = [] {
  std::array<std::array<char, 2>, 256> t{};
  constexpr char digits[] = "0123456789ABCDEF";
  for (int i = 0; i < 256; ++i) t[i] = {digits[i >> 4], digits[i & 15]};
  return t;
}();

void Line(std::string_view text) {
  PrintSend(text);
  PrintSend(kCrLf);
}

// The table entries have no terminating zero, so the length 2 is given.
void AppendHex(std::string& out, uint8_t b) { out.append(kHex[b].data(), 2); }

// The paper's first word in lower case ("a4", "letter").
std::string PaperWord(std::string_view paper) {
  // Without a blank, find returns npos and the whole name is taken.
  std::string word(paper.substr(0, paper.find(' ')));
  for (char& c : word)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return word;
}

void SendHeader(const PsJob& job) {
  const double k = kPointsPerMm;
  Line("%!PS-Adobe-2.0 EPSF-2.0");
  Line("%%Creator: QUOLL Pro 5.49");
  Line("%%Title: " + job.title);
  std::string box = "%%BoundingBox: ";
  // Turned by 90 degrees about (x, y), the image reaches right by its height and up by its width;
  // upright, it hangs down from y. With x 20, y 200, width 100 and height 50, the upright box is
  // 20 150 120 200.
  if (job.rotation != 0)
    box += PsNumber(k * job.xMm) + PsNumber(k * job.yMm) + PsNumber(k * (job.xMm + job.heightMm)) +
           PsNumber(k * (job.yMm + job.widthMm));
  else
    box += PsNumber(k * job.xMm) + PsNumber(k * (job.yMm - job.heightMm)) +
           PsNumber(k * (job.xMm + job.widthMm)) + PsNumber(k * job.yMm);
  Line(box);
  Line("%%DocumentFonts: Courier");
  Line("/xd {exch def} bind def");
  // showpage takes its number of copies from #copies.
  Line("/#C {userdict begin /#copies exch def end} bind def");
}

void SendProcedure(const store::ImageDescRecord& d, bool colourImage, int64_t rowBytes) {
  // The names are bound from the top of the stack, so they stand in the reverse order of the
  // arguments PrintPostScript sends.
  Line("/printimage {/_ys xd /_xs xd /_rot xd /_yo xd /_xo xd /_il xd /_iw xd");
  Line("save _xo _yo translate _rot rotate _xs _ys scale");
  if (d.Photometric >= 2 && colourImage) {
    Line("/_picstr _iw 3 mul string def");
    // The negative height draws the rows downwards from the translated origin, which is why that
    // origin is the image's top-left corner. readhexstring skips characters that are not hex
    // digits, so the line ends between rows do no harm.
    Line("_iw _il 8 [_iw 0 0 _il neg 0 0]");
    Line("{currentfile _picstr readhexstring pop}");
    Line("false 3 colorimage restore} bind def");
  } else if (d.Photometric >= 2) {
    Line("/_picstr _iw string def");
    Line("_iw _il 8 [_iw 0 0 _il neg 0 0]");
    Line("{currentfile _picstr readhexstring pop} ");
    Line("image restore} bind def");
  } else {
    // Bi-level and grey images keep their own bit depth, so the string holds one packed row
    // instead of one byte per pixel.
    Line("/_picstr " + PsInt(rowBytes) + "string def");
    Line("_iw _il " + PsInt(d.BitsPerSample) + "[_iw 0 0 _il neg 0 0]");
    Line("{currentfile _picstr readhexstring pop} ");
    Line("image restore} bind def");
  }
}

// One row of samples as a hex line (without CR LF).
void HexRow(const store::ImageDescRecord& d, bool colour, const uint8_t* row, int64_t rowBytes,
            const uint8_t* indices, std::string& out) {
  const int32_t w = d.Width;
  switch (d.Photometric) {
    case 0:
      // Zero is white here but black for the image operator, so 0F is sent as F0.
      for (int64_t i = 0; i < rowBytes; ++i) AppendHex(out, static_cast<uint8_t>(255 - row[i]));
      break;
    case 2:
      if (colour) {
        for (int64_t i = 0; i < int64_t{w} * 3; ++i) AppendHex(out, row[i]);
      } else {
        // White gives 77 + 150 + 28 = 255, the largest sum, so the result fits a byte.
        for (int32_t x = 0; x < w; ++x)
          AppendHex(out, Grey(row[3 * x], row[3 * x + 1], row[3 * x + 2]));
      }
      break;
    case 3:
      for (int32_t x = 0; x < w; ++x) {
        const store::Rgb& p = store::Palette[indices[x]];
        if (colour) {
          AppendHex(out, p.r), AppendHex(out, p.g), AppendHex(out, p.b);
        } else {
          AppendHex(out, Grey(p.r, p.g, p.b));
        }
      }
      break;
    default:
      for (int64_t i = 0; i < rowBytes; ++i) AppendHex(out, row[i]);
  }
}

// The image data, plane by plane and row by row, sent in blocks of about
// 8 KB.
bool SendSamples(const store::ImageDescRecord& d, bool colour, int64_t rowBytes) {
  const int planes = d.Planes > 0 ? d.Planes : 1;
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes) + 8);
  std::vector<uint8_t> indices;
  process::UnpackTable unpack{};
  // Palette images of 8 bits need no unpacking; their row bytes already are the indices.
  const bool expand = d.Photometric == 3 && d.BitsPerSample < 8;
  // Room for eight pixels per byte, the case of 1-bit samples.
  if (d.Photometric == 3) indices.resize(static_cast<size_t>(rowBytes) * 8 + 8);
  if (expand) process::BuildUnpackTable(d.BitsPerSample, unpack);
  std::string block;
  // A block below 8192 characters takes one more row of up to six digits per pixel and its line
  // end without growing.
  block.reserve(8192 + static_cast<size_t>(d.Width) * 6 + 2);
  const int64_t total = int64_t{planes} * d.Height;
  for (int64_t n = 0; n < total; ++n) {
    // n runs on through all planes, so the remainder gives the row within the plane. With height 0
    // the loop never starts and nothing is divided by zero.
    store::ProgressHook(static_cast<int32_t>(n % d.Height), d.Height);
    if (store::AbortHook()) return false;
    if (!process::ReadImageBytes(store::ImageStart + n * d.BytesPerRow, row.data(),
                                 static_cast<uint32_t>(rowBytes))) {
      store::LastErrorText = "Interner Fehler!";
      return false;
    }
    const uint8_t* pixelIndices = row.data();
    if (expand) {
      process::UnpackRow(row.data(), indices.data(), unpack, d.BitsPerSample,
                         static_cast<int32_t>(rowBytes));
      pixelIndices = indices.data();
    }
    HexRow(d, colour, row.data(), rowBytes, pixelIndices, block);
    block += kCrLf;
    // Tested only after whole rows, so a block can exceed 8192 by up to a row.
    if (block.size() >= 8192) {
      if (!PrintSendRaw(block.data(), static_cast<uint32_t>(block.size()))) return false;
      block.clear();
    }
  }
  return PrintSendRaw(block.data(), static_cast<uint32_t>(block.size()));
}

}  // namespace

std::string PsNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%20.4f", value);
  std::string s(text);
  s.erase(0, s.find_first_not_of(' '));
  // 12.5000 becomes 12.5 and 100.0000 becomes 100, since the stripping of zeros stops at the
  // point.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // A tiny negative such as -0.00001 is rounded to -0.0000 and ends up here.
  if (s == "-0") s = "0";
  return s + ' ';
}

std::string PsInt(int64_t value) { return std::to_string(value) + ' '; }

bool PrintPostScript(const PsJob& job) {
  const store::ImageDescRecord& d = store::ImageDesc;
  const int64_t rowBytes = process::PackedRowBytes(d, d.Width);
  if (!OpenPrintOutput(job.output)) return false;
  const bool start = job.flags & 1, end = job.flags & 4;
  if (start) {
    SendPrePrint();
    SendHeader(job);
  }
  // Sent even without the start flag, because its text depends on this image's depth and row size.
  SendProcedure(d, job.colour, rowBytes);
  // The word is run as an operator, such as a4, that selects the paper.
  if (start) Line(PaperWord(job.paper));
  const double k = kPointsPerMm;
  if (!PrintAborted) {
    // The order is fixed by printimage, which takes the last value first.
    Line(PsInt(d.Width) + PsInt(d.Height) + PsNumber(k * job.xMm) + PsNumber(k * job.yMm) +
         PsNumber(job.rotation) + PsNumber(k * job.widthMm) + PsNumber(k * job.heightMm));
    Line("printimage");
    // The hook is global, so the previous one is put back before the result is looked at.
    const store::AbortProc previous = store::AbortHook;
    store::AbortHook = PrintAbortCheck;
    const bool sent = SendSamples(d, job.colour, rowBytes);
    store::AbortHook = previous;
    // A failed transfer counts as an abort, so the page is not shown and no trailer follows.
    if (!sent && !PrintAborted) PrintAborted = true;
  }
  if (end && !PrintAborted) {
    if (store::LastErrorText.empty() && job.copies != 0) Line(PsInt(job.copies) + "#C showpage");
    Line("%%Trailer");
    Line("%%Pages: 1");
    if (!PostPrintName.empty())
      SendPostPrint();
    else
      PrintSend("\x04");
  }
  const bool closed = ClosePrintOutput();
  return closed && store::LastErrorText.empty();
}

}  // namespace print
