// The raster engine of the printer drivers: the image's rows, read once
// each through the image channel, scaled to printer dots by the nearest
// pixel and dithered with the 4 x 4 ordered matrix to one bit per dot
// (1 = ink), handed to the driver in bands of rows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "store/hooks.h"
#include "store/image_desc.h"

namespace print {

struct RasterJob {
  // The image: rows are read through the image channel from its position
  // when RenderRaster is called (the image's first row), one plane after
  // the other for planar images.
  uint8_t photometric = 1;
  uint32_t width = 0, height = 0;
  uint16_t samples = 1, bits = 1, planes = 1;
  uint32_t firstColumn = 0, firstRow = 0, columns = 0, rows = 0;  // the window printed
  uint32_t targetWidth = 0, targetHeight = 0;                     // dots
  uint32_t rowsUnit = 1;     // rows per band unit (1 for PCL, pins for column graphics)
  uint32_t extraPasses = 0;  // 0 or 1
  const std::array<store::Rgb, 256>* palette = &store::Palette;
  // Installed as AbortHook while the raster runs (the previous hook is put
  // back afterwards); null keeps the hook as it is.
  store::AbortProc abortCheck = nullptr;
};

// band: rowsUnit * (extraPasses + 1) rows of bytesPerRow bytes, 1 = ink, first dot in bit 7
using BandSink = std::function<bool(const uint8_t* band, uint32_t bytesPerRow, uint32_t rowsUnit,
                                    uint32_t passes)>;

// Renders the window to targetWidth x targetHeight dots and sends every
// band, the last one completed with empty rows. False with LastErrorText
// (a short row gives "Interner Fehler!") or when the sink or AbortHook
// said stop.
bool RenderRaster(const RasterJob& job, const BandSink& sink);

// The whole current image (ImageDesc) to the given size.
RasterJob RasterJobForImage(uint32_t targetWidth, uint32_t targetHeight, uint32_t rowsUnit,
                            uint32_t extraPasses);

// The widths the raster builds buffers for: 16 M target dots (more than a
// kilometre at 300 dpi) and 16 M source pixels. Beyond them (a slip in the
// dialog, a broken image) "Nicht genügend Speicher" and false, before
// anything is allocated.
bool RasterWidthsFit(const RasterJob& job);
// Bytes of one row of one plane of the job's image.
uint64_t RasterRowBytes(const RasterJob& job);
// Reads source row `row` of the window (each plane of a planar image after
// the previous one in the buffer) from the rows stored from `base` on;
// false with "Interner Fehler!" when the channel gives less.
bool ReadRasterRow(const RasterJob& job, int64_t base, uint32_t row, uint8_t* buffer);

// Darkness (255 = black) of the palette entries and of the three colour
// parts of an RGB pixel: darkness = red[R] + green[G] + blue[B].
struct PrintGreyTables {
  std::array<uint8_t, 256> palette{};
  std::array<uint8_t, 256> red{}, green{}, blue{};
};
PrintGreyTables BuildPrintGreyTables(const std::array<store::Rgb, 256>& palette);

// The 4 x 4 ordered dither matrix, indexed by (row mod 4, column mod 4).
inline constexpr uint8_t kDitherMatrix[4][4] = {
    {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace print
