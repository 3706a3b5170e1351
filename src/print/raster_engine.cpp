/*
 * Turns the image window into one-bit printer rows and passes them to a sink band by band.
 * RenderRaster installs the job's abort check, runs one Raster object and puts the old hook back.
 * Inside, Prepare checks the job and builds tables and buffers, then Enlarge or Reduce walks the
 * rows: ReadRow fills source_, MapRow picks one value per target column into values_, and EmitRow
 * dithers these into band_, which goes to the sink when full. Finish sends what is left. Rows are
 * read relative to the channel position noted in Prepare, so that must run first.
 */
#include "print/raster_engine.h"

#include <algorithm>
#include <new>
#include <vector>

#include "machine/cp437.h"
#include "print/grey_weights.h"
#include "process/image_rows.h"
#include "process/row_unpack.h"
#include "process/stretch_row.h"
#include "store/channels.h"

namespace print {
namespace {

constexpr uint32_t kMaxWidth = 1u << 24;
// Limits the band buffer to 256 MiB; the widths have their own limit above.
constexpr uint64_t kMaxBandBytes = 1ull << 28;

bool Fail(std::string_view text) {
  store::LastErrorText = store::PString(text);
  return false;
}

bool InternalError() { return Fail("Interner Fehler!"); }
bool NoMemory() { return Fail("Nicht genügend Speicher"_cp437); }

// A dot is set when value > limit[row mod 4][column mod 8]: the matrix
// threshold, or maximum - 1 where the threshold lies above it (a value at
// the maximum always prints).
using DotLimits = std::array<std::array<uint8_t, 8>, 4>;

// Matrix entries run from 0 to 15 and are scaled to the sample range. Palette images count as
// 8-bit whatever their depth, because MapRow has already turned their indexes into darkness
// values.
DotLimits BuildDotLimits(bool expandedPalette, int bits) {
  DotLimits limits{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 8; ++c) {
      const int b = kDitherMatrix[r][c & 3];
      int threshold = 0, maximum = 1;  // 1-bit: set bits print, not dithered
      if (expandedPalette || bits == 8) {
        threshold = 16 * b + 15, maximum = 248;
      } else if (bits == 4) {
        threshold = b, maximum = 15;
      } else if (bits == 2) {
        threshold = b / 4, maximum = 3;
      }
      // For 8 bits, entry 15 gives the threshold 255, which no byte exceeds; capped at 247 it lets
      // 248 to 255 set a dot in every cell. A value of 0 never sets one, as no limit is negative.
      limits[r][c] = static_cast<uint8_t>(std::min(threshold, maximum - 1));
    }
  }
  return limits;
}

// How the samples of one pixel lie in the source row buffer.
enum class PixelKind { kGrey, kPalette, kRgb };

// Meant for a single Run. It keeps references to the job and the sink, so both must outlive it.
class Raster {
 public:
  Raster(const RasterJob& job, const BandSink& sink) : job_(job), sink_(sink) {}

  bool Run() {
    if (!Prepare()) return false;
    // Equal heights go to Reduce, which then uses each row once.
    return job_.targetHeight > job_.rows ? Enlarge() : Reduce();
  }

 private:
  bool Prepare() {
    const RasterJob& j = job_;
    // A plane count of 0 is taken as 1. Otherwise an image has either all samples in one plane or
    // one sample per plane; a mixture is refused.
    const uint32_t planes = j.planes > 0 ? j.planes : 1;
    if (j.samples == 0 || j.samples % planes != 0 || (planes > 1 && planes != j.samples))
      return InternalError();
    if (j.bits != 1 && j.bits != 2 && j.bits != 4 && j.bits != 8) return InternalError();
    // The sums are made in 64 bits, so a large offset cannot wrap round and pass the test.
    if (uint64_t{j.firstColumn} + j.columns > j.width || uint64_t{j.firstRow} + j.rows > j.height)
      return InternalError();
    if (j.rowsUnit == 0 || j.extraPasses > 1) return InternalError();
    // Must come before the buffer sizes are worked out: targetWidth + 7 and the casts to int32_t
    // below rely on the width limit.
    if (!RasterWidthsFit(j)) return false;
    const uint32_t perPlane = j.samples / planes;
    kind_ = j.photometric == 3                     ? PixelKind::kPalette
            : j.photometric == 2 && j.samples >= 3 ? PixelKind::kRgb
                                                   : PixelKind::kGrey;
    // The colour tables are indexed with full 8-bit samples, so other depths are refused for RGB.
    if (kind_ == PixelKind::kRgb && j.bits != 8) return InternalError();
    planar_ = planes > 1;
    rowBytes_ = RasterRowBytes(j);
    // Interleaved RGB has pixelStride_ 3 and sampleStride_ 1. In planar RGB neighbouring pixels
    // are 1 byte apart and the next colour of the same pixel lies rowBytes_ further on.
    pixelStride_ = planar_ ? 1 : perPlane;
    sampleStride_ = planar_ ? rowBytes_ : 1;
    bytesPerRow_ = (j.targetWidth + 7) / 8;
    bandRows_ = j.rowsUnit * (j.extraPasses + 1);
    const uint64_t bandBytes = uint64_t{bytesPerRow_} * bandRows_;
    const uint64_t sourceBytes = rowBytes_ * (planar_ ? planes : 1);
    if (bandBytes > kMaxBandBytes) return NoMemory();
    limits_ = BuildDotLimits(kind_ == PixelKind::kPalette, j.bits);
    // With photometric 1 high samples are light, so EmitRow flips the dots after dithering.
    invert_ = j.photometric == 1;
    if (j.bits < 8) process::BuildUnpackTable(j.bits, unpack_);
    grey_ = BuildPrintGreyTables(*j.palette);
    try {
      source_.resize(sourceBytes);
      // One byte per sample, including the padding at the row's end: a row byte of 2-bit samples
      // becomes 4 bytes.
      if (j.bits < 8) expanded_.resize(rowBytes_ * 8 / j.bits);
      columnMap_.resize(j.targetWidth);
      // Rounded up to whole groups of eight, because EmitRow reads eight values for each output
      // byte.
      values_.resize(size_t{bytesPerRow_} * 8, 0);
      band_.resize(bandBytes, 0);
    } catch (const std::bad_alloc&) {
      return NoMemory();
    }
    // The horizontal scaling is the same for each row, so it is worked out once. The window's
    // first column is added here, as rows are read in full width.
    for (uint32_t k = 0; k < j.targetWidth; ++k)
      columnMap_[k] = j.firstColumn + static_cast<uint32_t>(process::StretchSourcePixel(
                                          static_cast<int32_t>(k), static_cast<int32_t>(j.columns),
                                          static_cast<int32_t>(j.targetWidth)));
    base_ = store::Channels[store::ImageChannel].ChannelPos();
    return true;
  }

  // Nothing to print when the window or the target is empty.
  bool Empty() const {
    return job_.columns == 0 || job_.rows == 0 || job_.targetWidth == 0 || job_.targetHeight == 0;
  }

  // Target row j shows source row floor(j * rows / target height); each
  // source row is read once and dithered again for every row it shows.
  bool Enlarge() {
    if (Empty()) return true;
    // No row can have this number, so the first pass always loads.
    uint32_t loaded = UINT32_MAX;
    for (uint32_t row = 0; row < job_.targetHeight; ++row) {
      // With 2 source and 5 target rows this gives 0, 0, 0, 1, 1.
      const auto source = static_cast<uint32_t>(uint64_t{row} * job_.rows / job_.targetHeight);
      if (source != loaded) {
        if (!LoadRow(source)) return false;
        loaded = source;
      }
      if (!EmitRow(row)) return false;
    }
    return Finish();
  }

  // Source row k is used when k * target height >= rows produced * rows.
  bool Reduce() {
    if (Empty()) return true;
    uint32_t produced = 0;
    for (uint32_t source = 0; source < job_.rows; ++source) {
      // With 5 source and 2 target rows, row 0 is used (0 >= 0), rows 1 and 2 are not (2 and 4 <
      // 5), and row 3 is (6 >= 5).
      const bool used = uint64_t{source} * job_.targetHeight >= uint64_t{produced} * job_.rows &&
                        produced < job_.targetHeight;
      // Skipped rows are read as well, so the progress report and the abort check cover the whole
      // window.
      if (!ReadRow(source)) return false;
      if (!used) continue;
      MapRow();
      if (!EmitRow(produced++)) return false;
    }
    return Finish();
  }

  bool LoadRow(uint32_t source) {
    if (!ReadRow(source)) return false;
    MapRow();
    return true;
  }

  // One source row (all its planes) into the buffer, with the progress
  // report and, every 16 rows, the abort check.
  bool ReadRow(uint32_t source) {
    store::ProgressHook(static_cast<int32_t>(source), static_cast<int32_t>(job_.rows));
    if (source % 16 == 0 && store::AbortHook()) {
      // A message already set, for example by the hook itself, is kept.
      if (store::LastErrorText.empty()) store::LastErrorText = "Druckvorgang abgebrochen";
      return false;
    }
    return ReadRasterRow(job_, base_, source, source_.data());
  }

  // The value of each target column: darkness for palette and RGB pixels,
  // the sample itself for grey images.
  void MapRow() {
    const uint8_t* row = source_.data();
    if (job_.bits < 8) {
      // Only the first rowBytes_ bytes are unpacked, which for a planar grey image is its first
      // plane.
      process::UnpackRow(row, expanded_.data(), unpack_, job_.bits,
                         static_cast<int32_t>(rowBytes_));
      row = expanded_.data();
    }
    const uint32_t count = job_.targetWidth;
    const uint32_t* map = columnMap_.data();
    uint8_t* out = values_.data();
    switch (kind_) {
      case PixelKind::kPalette:
        for (uint32_t k = 0; k < count; ++k) out[k] = grey_.palette[row[map[k] * pixelStride_]];
        break;
      case PixelKind::kRgb: {
        const uint64_t s = sampleStride_;
        for (uint32_t k = 0; k < count; ++k) {
          const uint8_t* p = row + uint64_t{map[k]} * pixelStride_;
          out[k] = static_cast<uint8_t>(grey_.red[p[0]] + grey_.green[p[s]] + grey_.blue[p[2 * s]]);
        }
        break;
      }
      case PixelKind::kGrey:
        // Further samples of a grey pixel are ignored.
        for (uint32_t k = 0; k < count; ++k) out[k] = row[uint64_t{map[k]} * pixelStride_];
        break;
    }
  }

  // Dithers the mapped values as target row `row` into the band.
  bool EmitRow(uint32_t row) {
    uint8_t* out = band_.data() + size_t{filled_} * bytesPerRow_;
    // Chosen by the target row, not the row within the band, so the dither pattern runs on across
    // band borders.
    const std::array<uint8_t, 8>& limit = limits_[row % 4];
    const uint8_t* v = values_.data();
    const uint8_t flip = invert_ ? 0xFF : 0x00;
    for (uint32_t i = 0; i < bytesPerRow_; ++i, v += 8) {
      unsigned byte = 0;
      for (int b = 0; b < 8; ++b) byte = byte << 1 | (v[b] > limit[b] ? 1u : 0u);
      out[i] = static_cast<uint8_t>(byte ^ flip);
    }
    // Clears the dots beyond the right edge, which the flip would otherwise turn into ink. For a
    // width of 10 the tail is 2 and the mask 0xC0.
    if (const uint32_t tail = job_.targetWidth % 8; tail != 0)
      out[bytesPerRow_ - 1] &= static_cast<uint8_t>(0xFF00u >> tail);
    if (++filled_ < bandRows_) return true;
    filled_ = 0;
    return SendBand();
  }

  bool SendBand() { return sink_(band_.data(), bytesPerRow_, job_.rowsUnit, job_.extraPasses + 1); }

  // A partly filled last band is completed with empty rows.
  bool Finish() {
    if (filled_ == 0) return true;
    // The buffer still holds rows of the band sent before, which would be printed again.
    std::fill(band_.begin() + static_cast<std::ptrdiff_t>(size_t{filled_} * bytesPerRow_),
              band_.end(), uint8_t{0});
    filled_ = 0;
    return SendBand();
  }

  const RasterJob& job_;
  const BandSink& sink_;
  PixelKind kind_ = PixelKind::kGrey;
  bool planar_ = false, invert_ = false;
  uint64_t rowBytes_ = 0, pixelStride_ = 1, sampleStride_ = 1;
  uint32_t bytesPerRow_ = 0, bandRows_ = 1, filled_ = 0;
  int64_t base_ = 0;
  DotLimits limits_{};
  process::UnpackTable unpack_{};
  PrintGreyTables grey_;
  std::vector<uint8_t> source_, expanded_, values_, band_;
  std::vector<uint32_t> columnMap_;
};

}  // namespace

bool RasterWidthsFit(const RasterJob& job) {
  return (job.targetWidth <= kMaxWidth && job.width <= kMaxWidth) || NoMemory();
}

uint64_t RasterRowBytes(const RasterJob& job) {
  const uint32_t planes = job.planes > 0 ? job.planes : 1;
  // Rows are padded to whole bytes: 10 one-bit pixels take 2.
  return (uint64_t{job.width} * (job.samples / planes) * job.bits + 7) / 8;
}

bool ReadRasterRow(const RasterJob& job, int64_t base, uint32_t row, uint8_t* buffer) {
  const uint64_t rowBytes = RasterRowBytes(job);
  const uint32_t planes = job.planes > 1 ? job.planes : 1;
  for (uint32_t p = 0; p < planes; ++p) {
    // Each plane holds height rows, not just the window's. With height 100, firstRow 10, row 5 and
    // plane 2, stored row 215 is read.
    const int64_t at =
        base + (int64_t{p} * job.height + job.firstRow + row) * static_cast<int64_t>(rowBytes);
    if (!process::ReadImageBytes(at, buffer + p * rowBytes, static_cast<uint32_t>(rowBytes)))
      return InternalError();
  }
  return true;
}

PrintGreyTables BuildPrintGreyTables(const std::array<store::Rgb, 256>& palette) {
  PrintGreyTables t;
  for (int i = 0; i < 256; ++i) {
    const store::Rgb& c = palette[static_cast<size_t>(i)];
    t.palette[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - Grey(c.r, c.g, c.b));
    // The samples are inverted before weighting, so MapRow gets the darkness by adding three
    // lookups.
    t.red[static_cast<size_t>(i)] = GreyR(255 - i);
    t.green[static_cast<size_t>(i)] = GreyG(255 - i);
    t.blue[static_cast<size_t>(i)] = GreyB(255 - i);
  }
  return t;
}

bool RenderRaster(const RasterJob& job, const BandSink& sink) {
  const store::AbortProc previous = store::AbortHook;
  if (job.abortCheck != nullptr) store::AbortHook = job.abortCheck;
  Raster raster(job, sink);
  const bool done = raster.Run();
  // Reached after success, failure and abort alike.
  store::AbortHook = previous;
  return done;
}

RasterJob RasterJobForImage(uint32_t targetWidth, uint32_t targetHeight, uint32_t rowsUnit,
                            uint32_t extraPasses) {
  const store::ImageDescRecord& d = store::ImageDesc;
  RasterJob job;
  job.photometric = static_cast<uint8_t>(d.Photometric);
  // A negative size becomes 0, which makes the job empty: nothing is sent and that counts as
  // success.
  job.width = static_cast<uint32_t>(std::max(d.Width, 0));
  job.height = static_cast<uint32_t>(std::max(d.Height, 0));
  job.samples = d.SamplesPerPixel;
  job.bits = d.BitsPerSample;
  job.planes = d.Planes;
  job.columns = job.width;
  job.rows = job.height;
  job.targetWidth = targetWidth;
  job.targetHeight = targetHeight;
  job.rowsUnit = rowsUnit;
  job.extraPasses = extraPasses;
  return job;
}

}  // namespace print
