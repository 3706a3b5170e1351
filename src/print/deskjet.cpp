/*
 * Prints colour images as three or four dithered ink planes per row and passes images of other
 * photometric kinds on to PrintPcl. PrintPclFrame calls back with the image position, and the
 * callback sends the raster set-up, seeks the image and runs a ColourRaster. There the data moves
 * through source_, pixels_, inks_ and planeBits_ in that order: LoadRow fills the first three,
 * SendRow the last. Prepare must have sized these buffers before a row is read.
 */
#include "print/deskjet.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "machine/cp437.h"
#include "print/print_output.h"
#include "print/raster_engine.h"
#include "process/colour_correction.h"
#include "process/row_stepper.h"
#include "process/row_unpack.h"
#include "process/stretch_row.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"

namespace print {
namespace {

// The inks' own correction: a gamma per channel, chrominance 336.
constexpr std::array<float, 3> kGamma500C = {0.2394f, 0.3505f, 0.3855f};
constexpr std::array<float, 3> kGamma550C = {0.2394f, 0.3505f, 0.3505f};
constexpr int kInkChroma = 336;

struct InkTables {
  std::array<process::ChannelTable, 3> ink;  // cyan, magenta, yellow of R, G, B
  process::LumaTables luma;
};

// Any plane count other than 4 gets the three-plane gammas.
InkTables BuildInkTables(int planes) {
  const std::array<float, 3>& gamma = planes == 4 ? kGamma550C : kGamma500C;
  InkTables t;
  for (int c = 0; c < 3; ++c) {
    process::ChannelCorrection correction;
    correction.gamma = gamma[static_cast<size_t>(c)];
    t.ink[static_cast<size_t>(c)] = process::BuildChannelTable(correction);
    // Inverting turns brightness into an amount of ink: 255 becomes 0 and 0 becomes 255.
    for (uint8_t& v : t.ink[static_cast<size_t>(c)]) v = static_cast<uint8_t>(255 - v);
  }
  t.luma = process::BuildLumaTables(7);
  return t;
}

// The rows of one copy: each source row read once, made RGB, stretched to
// the target width and corrected into ink values; each target row dithered
// into its planes and sent.
class ColourRaster {
 public:
  ColourRaster(const PclJob& job, int32_t imagePosition)
      : job_(job),
        image_(RasterJobForImage(PclDots(job.widthMm, job.resolution),
                                 PclDots(job.heightMm, job.resolution), 1, 0)),
        base_(imagePosition),
        tables_(BuildInkTables(job.planes)) {}

  bool Run() {
    if (!Prepare()) return false;
    const int32_t rows = static_cast<int32_t>(image_.rows);
    const int32_t target = static_cast<int32_t>(image_.targetHeight);
    if (rows == 0 || target == 0 || image_.targetWidth == 0) return true;
    process::RowStepper stepper;
    process::RowStepperInit(stepper, rows, target);
    // -1 stands for no row yet, so that row 0 counts as new in both tests.
    int32_t source = 0, row = 0, loaded = -1, sent = -1;
    // When enlarging, one source row serves several target rows: it is loaded once but dithered
    // anew for each, as the matrix row changes. When shrinking, the first source row to reach a
    // target row decides it, and further ones for the same target row are not read.
    while (source < rows && row < target) {
      if (row != sent) {
        if (source != loaded) {
          if (!LoadRow(source)) return false;
          loaded = source;
        }
        if (!SendRow(row)) return false;
        sent = row;
      }
      process::RowStepperAdvance(stepper, source, row);
    }
    return true;
  }

 private:
  // Accepts 8-bit RGB, interleaved or with one plane per sample, and palette images of 1, 2, 4 or
  // 8 bits. The widths are checked before buffer sizes are derived from them.
  bool Prepare() {
    const RasterJob& j = image_;
    const bool rgb = j.photometric == 2 && j.bits == 8 && j.samples >= 3 &&
                     (j.planes <= 1 || j.planes == j.samples);
    const bool palette = j.photometric == 3 && j.samples == 1 &&
                         (j.bits == 1 || j.bits == 2 || j.bits == 4 || j.bits == 8);
    if (!rgb && !palette) {
      store::LastErrorText = "Interner Fehler!";
      return false;
    }
    if (!RasterWidthsFit(j)) return false;
    rowBytes_ = RasterRowBytes(j);
    const uint64_t planes = j.planes > 1 ? j.planes : 1;
    bytesPerRow_ = (j.targetWidth + 7) / 8;
    try {
      source_.resize(rowBytes_ * planes);
      // Whole bytes are unpacked, so a 1-bit row one pixel wide can yield 8 indices where the
      // width alone would reserve 3 bytes; the extra room covers this.
      pixels_.resize(uint64_t{j.width} * 3 + 64);  // also the unpacked indices
      inks_.resize(uint64_t{j.targetWidth} * 3 + 24);
      // Four planes are reserved even for three inks, because SendRow always lays out a pointer
      // for black.
      planeBits_.resize(size_t{bytesPerRow_} * 4);
    } catch (const std::bad_alloc&) {
      store::LastErrorText = "Nicht genügend Speicher"_cp437.Str();
      return false;
    }
    if (palette && j.bits < 8) process::BuildUnpackTable(j.bits, unpack_);
    return true;
  }

  // Source row `source` as ink values of the target width.
  bool LoadRow(int32_t source) {
    store::ProgressHook(source, static_cast<int32_t>(image_.rows));
    // Counts the rows loaded, not source row numbers, so the abort question still comes at every
    // sixteenth load when shrinking skips rows.
    if (loadedRows_++ % 16 == 0 && store::AbortHook()) return false;
    if (!ReadRasterRow(image_, base_, static_cast<uint32_t>(source), source_.data())) return false;
    ToRgb();
    const auto width = static_cast<int32_t>(image_.width);
    process::StretchRowRgb(pixels_.data(), inks_.data(), width,
                           static_cast<int32_t>(image_.targetWidth));
    uint8_t* p = inks_.data();
    // Chroma has to be applied while the values are still R, G and B; the tables then turn each
    // into its ink.
    for (uint32_t k = 0; k < image_.targetWidth; ++k, p += 3) {
      process::ApplyChroma(p[0], p[1], p[2], kInkChroma, tables_.luma);
      p[0] = tables_.ink[0][p[0]], p[1] = tables_.ink[1][p[1]], p[2] = tables_.ink[2][p[2]];
    }
    return true;
  }

  // The source row as R, G, B per pixel in pixels_.
  void ToRgb() {
    const uint32_t width = image_.width;
    uint8_t* out = pixels_.data();
    const uint8_t* in = source_.data();
    if (image_.photometric == 3) {
      if (image_.bits < 8) {
        process::UnpackRow(in, out, unpack_, image_.bits, static_cast<int32_t>(rowBytes_));
      } else {
        std::copy_n(in, width, out);
      }
      // The indices lie at the start of pixels_ and are widened to three bytes per pixel in the
      // same buffer.
      process::PaletteToRgb(out, static_cast<int32_t>(width), *image_.palette);
      return;
    }
    // Interleaved samples beyond the third, or planes one after another.
    const bool planar = image_.planes > 1;
    // With 4 interleaved samples pixel 2 is read from bytes 8, 9 and 10. With planes and 100 bytes
    // per row it is read from bytes 2, 102 and 202.
    const uint64_t pixelStride = planar ? 1 : image_.samples;
    const uint64_t sampleStride = planar ? rowBytes_ : 1;
    for (uint64_t x = 0; x < width; ++x, out += 3) {
      const uint8_t* p = in + x * pixelStride;
      out[0] = p[0], out[1] = p[sampleStride], out[2] = p[2 * sampleStride];
    }
  }

  // Target row `row`: a plane bit is set where ink + threshold >= 256; on
  // four planes black takes the dots that all three inks share.
  bool SendRow(int32_t row) {
    // Dots are only ever ORed in, so bits of the previous row would remain without this.
    std::fill(planeBits_.begin(), planeBits_.end(), uint8_t{0});
    uint8_t* cyan = planeBits_.data();
    uint8_t* magenta = cyan + bytesPerRow_;
    uint8_t* yellow = magenta + bytesPerRow_;
    uint8_t* black = yellow + bytesPerRow_;
    const uint8_t* matrix = kDitherMatrix[row % 4];
    const uint8_t* p = inks_.data();
    for (uint32_t k = 0; k < image_.targetWidth; ++k, p += 3) {
      // A matrix entry of 0 gives threshold 8 and sets dots from ink 248 up; an entry of 15 gives
      // 248 and sets them from ink 8 up. Ink 255 thus prints everywhere.
      const int threshold = 16 * matrix[k % 4] + 8;
      const auto bit = static_cast<uint8_t>(0x80u >> (k % 8));
      if (p[0] + threshold >= 256) cyan[k / 8] |= bit;
      if (p[1] + threshold >= 256) magenta[k / 8] |= bit;
      if (p[2] + threshold >= 256) yellow[k / 8] |= bit;
    }
    if (job_.planes == 4) {
      for (uint32_t i = 0; i < bytesPerRow_; ++i) {
        // Black must be taken before the inks are cleared. Example: cyan 0xF0, magenta 0x3C and
        // yellow 0x30 share 0x30, leaving 0xC0, 0x0C and 0.
        black[i] = static_cast<uint8_t>(cyan[i] & magenta[i] & yellow[i]);
        cyan[i] &= static_cast<uint8_t>(~black[i]);
        magenta[i] &= static_cast<uint8_t>(~black[i]);
        yellow[i] &= static_cast<uint8_t>(~black[i]);
      }
      if (!SendPackedRow(black, bytesPerRow_, 'V')) return false;
    }
    // In PCL 'V' sends a plane with more to follow and 'W' sends the last plane and ends the row,
    // so yellow has to come last.
    return SendPackedRow(cyan, bytesPerRow_, 'V') && SendPackedRow(magenta, bytesPerRow_, 'V') &&
           SendPackedRow(yellow, bytesPerRow_, 'W');
  }

  // Held by reference: the job must outlive the raster.
  const PclJob& job_;
  RasterJob image_;
  int64_t base_;
  InkTables tables_;
  uint64_t rowBytes_ = 0;
  uint32_t bytesPerRow_ = 0, loadedRows_ = 0;
  process::UnpackTable unpack_{};
  std::vector<uint8_t> source_, pixels_, inks_, planeBits_;
};

}  // namespace

bool PrintDeskJetColour(const PclJob& job) {
  PclJob colour = job;
  colour.deskJet = true;
  colour.compression = 2;
  const uint16_t kind = store::ImageDesc.Photometric;
  if (kind != 2 && kind != 3) return PrintPcl(colour);
  return PrintPclFrame(colour, [&colour](int32_t imagePosition) {
    // The negative plane count selects ink planes, -3 for C, M, Y and -4 for K, C, M, Y, which is
    // the order SendRow keeps to.
    PrintSend(PclPosition(colour) + "\x1b*r1A\x1b*o1D\x1b*o1Q" +
              (colour.planes == 4 ? "\x1b*r-4U" : "\x1b*r-3U"));
    store::Channels[store::ImageChannel].ChannelSeek(imagePosition);
    // LoadRow asks store::AbortHook, so the printer's own check stands in for it during the run
    // and the old hook returns whether the run succeeded or not.
    const store::AbortProc previous = store::AbortHook;
    store::AbortHook = PrintAbortCheck;
    ColourRaster raster(colour, imagePosition);
    const bool done = raster.Run();
    store::AbortHook = previous;
    return done;
  });
}

}  // namespace print
