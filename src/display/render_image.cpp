#include "display/render_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/adapters.h"
#include "display/draw_pixel.h"
#include "display/draw_planar.h"
#include "display/draw_screen.h"
#include "display/draw_shape.h"
#include "display/draw_state.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "display/render_convert.h"
#include "machine/machine.h"
#include "process/row_stepper.h"
#include "process/stretch_row.h"
#include "store/channels.h"
#include "store/hooks.h"
#include "store/image_desc.h"
#include "store/keyboard.h"
#include "store/line_store.h"
#include "store/services.h"

namespace display {

bool DrawAborted = false;
RgbColour BackgroundColour{0, 0, 0};

namespace {

static_assert(sizeof(RgbColour) == 3, "palettes are read as RGB byte triples");

// The row buffer of the planar and converted output, grown as rows need.
std::vector<uint8_t>& RowBuffer(size_t bytes) {
  static std::vector<uint8_t> buffer;
  if (buffer.size() < bytes) buffer.resize(bytes);
  return buffer;
}

// Writes a row of 4-bit pixels to the four planes.
void PutNibbleRow(int x1, int x2, int y, const uint8_t* nibbles, uint8_t* planes) {
  if (!Graphics.chunkyToPlanar) return;
  const int32_t count = x2 - x1 + 1;
  ChunkyRowToPlanes(Graphics.chunkyToPlanar, nibbles, count, planes, (count + 7) / 8);
  PutRow(x1, x2, y, planes);
}

// A 2-bit row widened to a 4-bit row, in place from the end: each pixel v
// becomes the nibble v.
void WidenTwoBitRow(uint8_t* row, int32_t sourceBytes) {
  for (int32_t i = sourceBytes - 1; i >= 0; --i) {
    const uint8_t b = row[i];
    row[2 * i + 1] = static_cast<uint8_t>(((b >> 2) & 3) << 4 | (b & 3));
    row[2 * i] = static_cast<uint8_t>(((b >> 6) & 3) << 4 | ((b >> 4) & 3));
  }
}

[[noreturn]] void BitDepthFault();

using StretchRoutine = int32_t (*)(const uint8_t*, uint8_t*, int32_t, int32_t);

StretchRoutine StretchFor(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
      return process::StretchRow1;
    case 2:
    case 4:
      return process::StretchRow4;
    case 8:
      return process::StretchRow8;
    case 24:
      return process::StretchRowRgb;
    default:
      BitDepthFault();
  }
}

void BitDepthFault() {
  LeaveGraphics();
  store::BiosShowLine("Interner Fehler: Bittiefe");
  machine::Machine::Current().Terminate(1);
}

}  // namespace

void LoadImagePalette() {
  Palette256 active{};
  GetActivePalette(active.data());
  const int last = std::min<int>(store::PaletteLast, 255);
  for (int i = 0; i <= last; ++i) {
    const store::Rgb& want = store::Palette[i];
    if (active[i].r == want.r && active[i].g == want.g && active[i].b == want.b) continue;
    // Screens deeper than 8 bits convert through the conversion palette,
    // which only the whole-palette load fills; entry by entry would leave
    // 1- and 4-bit images in the colours of the cube.
    if (store::PaletteLast >= 255 || Screen.screenBits > 8) {
      SetAllPalette(store::Palette.data());
    } else {
      for (int k = 0; k <= last; ++k) {
        SetPaletteEntry(static_cast<uint16_t>(k), store::Palette[k].r, store::Palette[k].g,
                        store::Palette[k].b);
      }
    }
    return;
  }
}

namespace {

RowConversion ConversionFor(int imageBits) {
  // The expansion table entering graphics prepared fits the image's own rows.
  const uint8_t* expansion = imageBits == Screen.imageBits ? Graphics.pixelExpansion : nullptr;
  return {imageBits, Screen.screenBits, CurrentMode.blueFirst,
          reinterpret_cast<const uint8_t*>(Screen.conversionPalette.data()), expansion};
}

// Converts a row of count pixels with convert(how, count, out, scratch) and
// writes it. A packed row that lies wholly on the screen is converted
// straight into screen memory where the mode stores bytes unchanged.
template <typename Convert>
void ConvertAndPut(int imageBits, int x1, int x2, int y, Convert convert) {
  const int32_t count = x2 - x1 + 1;
  if (count <= 0 || y < 0 || y > Graphics.maxY) return;
  const size_t converted = 3 * static_cast<size_t>(count) + 8;
  const size_t planes = 4 * ((static_cast<size_t>(count) + 7) / 8) + 8;
  std::vector<uint8_t>& buffer = RowBuffer(2 * converted + planes);
  uint8_t* out = buffer.data();
  uint8_t* scratch = out + converted;
  uint8_t* planeRows = scratch + converted;
  const RowConversion how = ConversionFor(imageBits);
  if (Screen.screenBits >= 8 && x1 >= 0 && x2 <= Graphics.maxX) {
    const uint32_t bytes = static_cast<uint32_t>(count) * BytesPerPixel();
    if (uint8_t* screen = ScreenWriteSpan(PackedOffset(x1, y), bytes)) {
      const ConvertedRow result = convert(how, count, screen, scratch);
      if (result.data != screen) std::memcpy(screen, result.data, bytes);
      return;
    }
  }
  const ConvertedRow result = convert(how, count, out, scratch);
  switch (result.form) {
    case RowForm::kBits:
      if (Screen.screenBits == 4) {
        // A 1-bit image on a 16-colour screen: plane 0 holds it, planes 1-3
        // of the span are cleared.
        const int32_t planeBytes = (count + 7) / 8;
        std::memcpy(planeRows, result.data, planeBytes);
        std::memset(planeRows + planeBytes, 0, 3 * planeBytes);
        PutRow(x1, x2, y, planeRows);
      } else {
        PutRow(x1, x2, y, result.data);
      }
      return;
    case RowForm::kNibbles:
      PutNibbleRow(x1, x2, y, result.data, planeRows);
      return;
    case RowForm::kPacked:
      PutRow(x1, x2, y, result.data);
      return;
  }
}

void PutMappedRgbRow(int x1, int x2, int y, const SplitRow& row, const RgbColumnMap& map) {
  ConvertAndPut(24, x1, x2, y,
                [&](const RowConversion& how, int32_t count, uint8_t* out, uint8_t* scratch) {
                  return ConvertMappedRgbRow(how, x1, y, count, row, map, out, scratch);
                });
}

// The rows of one drawing: reads, widens and stretches each needed source
// row once, and writes it to every screen row paired with it. A 24-bit
// image on an 8- or 24-bit screen is stretched while it is converted,
// through a column map made once per drawing, from the store's memory
// where the row lies there. A view at 1:1 whose rows the screen stores as
// they are (or reordered) puts them straight into screen memory, from the
// store's memory or read there.
class RowPainter {
 public:
  RowPainter(const ImageView& view, uint8_t* source, uint8_t* destination)
      : view_(view), source_(source), destination_(destination) {
    const store::ImageDescRecord& d = store::ImageDesc;
    bits_ = d.BitsPerSample * d.SamplesPerPixel;
    stretch_ = StretchFor(bits_);
    if (bits_ == 24 && Screen.imageBits == 24 && ConvertsMappedRgb(Screen.screenBits) &&
        view.SourceWidth != view.DestWidth) {
      columnMap_ = RgbColumnMap(view.SourceWidth, view.DestWidth, ConversionFor(24));
    }
    inStore_ = store::ChannelReadsStore(store::ImageChannel);
    inPlace_ = view.SourceWidth == view.DestWidth && view.SourceHeight == view.DestHeight &&
               bits_ == Screen.imageBits && ConvertsInPlace(ConversionFor(bits_)) &&
               view.DestX >= 0 && view.DestX + view.DestWidth - 1 <= Graphics.maxX;
    how_ = ConversionFor(bits_);
  }

  // Asks the processor to fetch the next source row a 1:1 view draws in
  // place while this one is copied: rows lie a whole image row apart, which
  // its own prefetching does not foresee, and the copy waits on memory.
  // Rows converted through a column map take long enough for that
  // prefetching to follow them.
  void Prefetch(int32_t sourceRow) const {
    constexpr uint32_t kCacheLine = 64;
    SplitRow row;
    if (!StoredRow(sourceRow, row)) return;
    for (uint32_t b = 0; b < row.firstBytes; b += kCacheLine) __builtin_prefetch(row.first + b);
    for (uint32_t b = 0; b < row.secondBytes; b += kCacheLine) __builtin_prefetch(row.second + b);
  }

  // Draws a source row on a screen row; the source row to be drawn next,
  // if any, is fetched meanwhile.
  void Draw(int32_t sourceRow, int destinationRow, int32_t nextSourceRow) {
    if (inPlace_ && DrawInPlace(sourceRow, destinationRow, nextSourceRow)) return;
    const int x1 = view_.DestX, x2 = view_.DestX + view_.DestWidth - 1;
    if (!columnMap_.empty()) {
      SplitRow row;
      if (!StoredRow(sourceRow, row)) {
        Hold(sourceRow);
        row = {source_, RowBytes()};
      }
      PutMappedRgbRow(x1, x2, destinationRow, row, columnMap_);
      return;
    }
    // An unstretched row of whole bytes per pixel converts from the store's
    // memory when it lies in one piece there.
    SplitRow row;
    if (bits_ >= 8 && view_.SourceWidth == view_.DestWidth && StoredRow(sourceRow, row) &&
        !row.second) {
      PutImageRow(x1, x2, destinationRow, row.first);
      return;
    }
    Hold(sourceRow);
    PutImageRow(x1, x2, destinationRow, destination_);
  }

 private:
  // Reads the view's part of a source row into a buffer, or into screen
  // memory. A short read is not reported: the row shows what the buffer
  // holds.
  uint32_t ReadInto(int32_t row, uint8_t* into) const {
    const store::ExchangeChannel& channel = store::Channels[store::ImageChannel];
    const uint32_t count = RowBytes();
    channel.ChannelSeek(static_cast<int32_t>(RowPosition(row)));
    uint32_t got = 0;
    channel.ChannelRead(into, count, got);
    return count;
  }

  // Where the view's part of a source row starts in the image channel, and
  // its bytes.
  int64_t RowPosition(int32_t row) const {
    return static_cast<int64_t>(store::ImageStart) +
           static_cast<int64_t>(row) * store::ImageDesc.BytesPerRow +
           static_cast<int64_t>(view_.SourceLeft) * bits_ / 8;
  }
  uint32_t RowBytes() const {
    return static_cast<uint32_t>((int64_t{view_.SourceWidth} * bits_ + 7) / 8);
  }

  // The view's part of a source row in the store's memory, in one piece or
  // two; false where the channel reads elsewhere or a page is not in memory.
  bool StoredRow(int32_t sourceRow, SplitRow& row) const {
    if (!inStore_) return false;
    const int64_t position = RowPosition(sourceRow);
    const uint32_t count = RowBytes();
    if (position < 0 || position + count > INT32_MAX) return false;
    uint32_t available = 0;
    const uint8_t* first = store::StorePeek(static_cast<int32_t>(position), available);
    if (!first) return false;
    if (available >= count) {
      row = {first, count};
    } else {
      uint32_t rest = 0;
      const uint8_t* second = store::StorePeek(static_cast<int32_t>(position + available), rest);
      if (!second || rest < count - available) return false;
      row = {first, available, second, count - available};
    }
    return true;
  }

  void Hold(int32_t sourceRow) {
    if (sourceRow == held_) return;
    Read(sourceRow);
    held_ = sourceRow;
  }

  // False when the mode offers no writable span for the row.
  bool DrawInPlace(int32_t sourceRow, int destinationRow, int32_t nextSourceRow) {
    if (destinationRow < 0 || destinationRow > Graphics.maxY) return true;  // off the screen
    const uint32_t bytes = static_cast<uint32_t>(view_.SourceWidth) * BytesPerPixel();
    uint8_t* screen = RowSpan(PackedOffset(view_.DestX, destinationRow), bytes);
    if (!screen) {
      bank_ = nullptr;  // the row is drawn through bank switches
      return false;
    }
    SplitRow row;
    if (StoredRow(sourceRow, row)) {
      if (nextSourceRow >= 0) Prefetch(nextSourceRow);
      ConvertInPlaceRow(how_, view_.SourceWidth, row, screen);
    } else {
      ReadInto(sourceRow, screen);
      ConvertInPlace(how_, view_.SourceWidth, screen);
    }
    return true;
  }

  // Where a row of the screen is written in place: inside the bank taken
  // for an earlier row where it lies there, else through a look-up of its
  // bank (or of the row alone, where the whole bank is not writable).
  uint8_t* RowSpan(uint32_t offset, uint32_t bytes) {
    if (bank_ && offset >= bankStart_ && offset - bankStart_ + bytes <= kScreenWindowBytes)
      return bank_ + (offset - bankStart_);
    bank_ = ScreenWriteBankSpan(offset, bankStart_);
    if (bank_ && offset - bankStart_ + bytes <= kScreenWindowBytes)
      return bank_ + (offset - bankStart_);
    bank_ = nullptr;
    return ScreenWriteSpan(offset, bytes);
  }

  void Read(int32_t row) {
    const bool mapped = !columnMap_.empty();
    const bool direct = !mapped && view_.SourceWidth <= view_.DestWidth;
    uint8_t* into = direct ? destination_ : source_;
    const uint32_t count = ReadInto(row, into);
    if (bits_ == 2) WidenTwoBitRow(into, static_cast<int32_t>(count));
    if (mapped) return;  // stretched while converted
    if (direct) {
      if (view_.SourceWidth < view_.DestWidth) {
        stretch_(destination_, destination_, view_.SourceWidth, view_.DestWidth);
      }
    } else {
      stretch_(source_, destination_, view_.SourceWidth, view_.DestWidth);
    }
  }

  const ImageView& view_;
  uint8_t* source_;
  uint8_t* destination_;
  int bits_ = 8;
  StretchRoutine stretch_ = nullptr;
  RgbColumnMap columnMap_;
  bool inStore_ = false;
  bool inPlace_ = false;
  int32_t held_ = -1;
  RowConversion how_;
  uint8_t* bank_ = nullptr;
  uint32_t bankStart_ = 0;
};

}  // namespace

void PutImageRowAs(int imageBits, int x1, int x2, int y, const uint8_t* row) {
  ConvertAndPut(imageBits, x1, x2, y,
                [&](const RowConversion& how, int32_t count, uint8_t* out, uint8_t*) {
                  return ConvertImageRow(how, x1, y, count, row, out);
                });
}

void PutImageRow(int x1, int x2, int y, const uint8_t* row) {
  PutImageRowAs(Screen.imageBits, x1, x2, y, row);
}

void ClearSurround(int x1, int y1, int x2, int y2) {
  SetBorderColour(static_cast<uint8_t>(NearestIndex({0, 0, 0})));
  SetRgbColour(BackgroundColour);
  const Viewport v = Drawing.view;
  if (y1 > v.y1) Bar(v.x1, v.y1, v.x2, y1 - 1);
  if (x1 > v.x1) Bar(v.x1, y1, x1 - 1, y2);
  if (x2 < v.x2) Bar(x2 + 1, y1, v.x2, y2);
  if (y2 < v.y2) Bar(v.x1, y2 + 1, v.x2, v.y2);
}

void (*DrawNoMemoryHook)() = nullptr;

void DrawImageView(const ImageView& view, bool abortable) {
  DrawAborted = false;
  const store::ImageDescRecord& d = store::ImageDesc;
  const int64_t samples = d.SamplesPerPixel;
  const int64_t widest = std::max<int64_t>(view.SourceWidth, view.DestWidth);
  const uint32_t sourceBytes = static_cast<uint32_t>((samples * view.SourceWidth + 7) / 8 * 8);
  const uint32_t destinationBytes = static_cast<uint32_t>((samples * widest + 7) / 8 * 8);
  void* source = nullptr;
  void* destination = nullptr;
  if (!store::TryGetMem(source, sourceBytes) || !store::TryGetMem(destination, destinationBytes)) {
    if (source) store::FreeMem(source);
    store::StoreSeek(store::ImageEnd);
    if (DrawNoMemoryHook) DrawNoMemoryHook();
    return;
  }

  LoadImagePalette();
  ClearSurround(view.DestX, view.DestY, view.DestX + view.DestWidth - 1,
                view.DestY + view.DestHeight - 1);

  if (view.SourceWidth > 0 && view.SourceHeight > 0 && view.DestWidth > 0 && view.DestHeight > 0) {
    RowPainter painter(view, static_cast<uint8_t*>(source), static_cast<uint8_t*>(destination));
    process::RowStepper stepper;
    process::RowStepperInit(stepper, view.SourceHeight, view.DestHeight);
    int32_t destinationRow = view.DestY, sourceRow = view.SourceTop;
    const int32_t endSource = view.SourceTop + view.SourceHeight;
    const int32_t endDestination = view.DestY + view.DestHeight;
    for (;;) {
      // The next screen row, found first so that its source row is fetched
      // while this one is drawn; while reducing, several source rows pass.
      process::RowStepper next = stepper;
      int32_t nextSource = sourceRow, nextDestination = destinationRow;
      while (nextDestination == destinationRow && nextSource < endSource) {
        process::RowStepperAdvance(next, nextSource, nextDestination);
      }
      const bool more = nextDestination < endDestination && nextSource < endSource;
      painter.Draw(sourceRow, destinationRow, more ? nextSource : -1);
      if (abortable && destinationRow % 16 == 0 && store::DrawingStopKeyPressed()) {
        store::ReadKeyNonZero();
        DrawAborted = true;
        break;
      }
      if (!more) break;
      stepper = next;
      sourceRow = nextSource;
      destinationRow = nextDestination;
    }
  }

  store::StoreSeek(store::ImageEnd);
  store::FreeMem(destination);
  store::FreeMem(source);
}

}  // namespace display
