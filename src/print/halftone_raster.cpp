/*
 * Replaces the current image with a 1-bit version rendered by the printer raster engine.
 * HalftoneDialog asks for the width, derives the height and calls HalftoneImage, whose
 * AppendWriter puts each finished row behind the old image in the same channel. ImageStart,
 * ImageEnd and the descriptor change only once all rows are written, so a stopped run leaves the
 * old image in force.
 */
#include "print/halftone_raster.h"

#include <algorithm>
#include <string>

#include "machine/cp437.h"
#include "print/raster_engine.h"
#include "process/colour_correction_apply.h"
#include "process/image_rows.h"
#include "process/kept_tags.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/keyboard.h"
#include "ui/dialog.h"
#include "ui/edit_line.h"
#include "ui/text_output.h"

namespace print {
namespace {

store::ExchangeChannel& Channel() { return store::Channels[store::ImageChannel]; }

// Returns false so that a failing check can set the text and end the function in one expression.
bool NoMemory() {
  store::LastErrorText = "Nicht genügend Speicher"_cp437.Str();
  return false;
}

// Appends rows at a write position of their own behind the old image; the
// channel's position stays where the raster engine reads.
class AppendWriter {
 public:
  explicit AppendWriter(int32_t start) : position_(start) {}

  // Reading and writing share one channel position, so it is saved and put back around the write;
  // otherwise the engine would go on reading at the new rows. A short write counts as a full
  // store.
  bool Append(const uint8_t* row, uint32_t count) {
    if (store::KeyPressedHook()) {
      store::ReadKeyNonZero();
      if (store::AskHook("Vorgang abbrechen")) {
        store::LastErrorText = "Vorgang abgebrochen";
        return false;
      }
    }
    const int32_t readPosition = Channel().ChannelPos();
    Channel().ChannelSeek(position_);
    uint32_t written = 0;
    Channel().ChannelWrite(row, count, written);
    position_ = Channel().ChannelPos();
    Channel().ChannelSeek(readPosition);
    return written == count || NoMemory();
  }
  int32_t Position() const { return position_; }

 private:
  int32_t position_;
};

void BecomeBitmap(store::ImageDescRecord& d, uint32_t width, uint32_t height) {
  // Must run before Width and Height are overwritten. The resolution grows with the dot count to
  // keep the printed size: 300 at 600 dots becomes 600 at 1200 dots. The product is formed in 64
  // bits to avoid overflow.
  if (d.Width > 0) d.XResNum = static_cast<int32_t>(int64_t{d.XResNum} * width / d.Width);
  if (d.Height > 0) d.YResNum = static_cast<int32_t>(int64_t{d.YResNum} * height / d.Height);
  d.Width = static_cast<int32_t>(width);
  d.Height = static_cast<int32_t>(height);
  d.Photometric = 0;
  d.SamplesPerPixel = 1;
  d.BitsPerSample = 1;
  d.Planes = 1;
  d.PlanarConfig = 1;
  d.BytesPerRow = static_cast<int32_t>((width + 7) / 8);
  d.MaxSampleValue = 1;
  store::Palette[0] = {255, 255, 255};
  store::Palette[1] = {0, 0, 0};
  store::PaletteLast = 1;
  process::RemoveKeptTags(d, {290, 291, 320});  // grey response, colour map
}

}  // namespace

bool HalftoneImage(store::ImageDescRecord& d, uint32_t width, uint32_t height) {
  const int32_t start = process::NewImageStart();
  // Store positions are 32-bit, so the end of the new image is worked out in 64 bits and checked
  // before anything is written. A width of 10 takes 2 bytes per row.
  const int64_t bytes = int64_t{(width + 7) / 8} * height;
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX ||
      start + bytes > INT32_MAX)
    return NoMemory();
  AppendWriter writer(start);
  RasterJob job = RasterJobForImage(width, height, 1, 0);
  job.abortCheck = store::NeverAbort;  // the writer asks when a key waits
  // The engine reads from the channel's position, which therefore has to be at the old image's
  // first row.
  Channel().ChannelSeek(store::ImageStart);
  const bool done =
      RenderRaster(job, [&writer](const uint8_t* row, uint32_t bytesPerRow, uint32_t, uint32_t) {
        return writer.Append(row, bytesPerRow);
      });
  if (!done) {
    process::SeekImageEnd();
    return false;
  }
  store::ImageStart = start;
  store::ImageEnd = writer.Position();
  process::SeekImageEnd();
  BecomeBitmap(d, width, height);
  store::ImageModified = true;
  return true;
}

bool HalftoneDialog() {
  ui::DialogSave save;
  ui::OpenDialog(save, "Rastern ", 40, 5, true, store::ImageChannel);
  ui::UseDialogColour(ui::DialogColour::kText);
  ui::WriteLine("Abbruch mit [Esc]");
  store::ImageDescRecord& d = store::ImageDesc;
  int32_t width = d.Width;
  bool cancelled = false;
  // Asks again until the width is positive or the user cancels.
  do {
    ui::InputLong("Anzahl Rasterpunkte (horiz.) ", width, cancelled);
  } while (!cancelled && width <= 0);
  bool changed = false;
  if (!cancelled) {
    // At least one row, however flat the image.
    const int64_t height =
        d.Width > 0 ? std::max<int64_t>(int64_t{width} * d.Height / d.Width, 1) : 1;
    ui::WriteLine("     ->Rasterpunkte (vertik.): " + std::to_string(height));
    ui::WriteLine("Rasterung läuft..."_cp437);
    const bool corrected = process::ApplyPendingCorrection();
    changed = HalftoneImage(d, static_cast<uint32_t>(width),
                            static_cast<uint32_t>(std::min<int64_t>(height, INT32_MAX)));
    if (!changed) {
      ui::WriteLine(store::LastErrorText);
      ui::PressAnyKey();
    }
    // A pending correction may have altered the image even if the halftone then failed, so either
    // one counts as a change.
    changed = changed || corrected;
  }
  ui::CloseDialog(save);
  process::SeekImageEnd();
  return changed;
}

}  // namespace print
