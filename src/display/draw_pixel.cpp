/*
 * Reads and writes single pixels and rows on screens of 1, 4, 8, 15, 16 and 24 bits. The Put and
 * Get pixel functions clip and then choose between index and colour by the image's depth; the
 * Write and Read functions beneath them do not clip and choose by the screen's depth. Row
 * functions move whole spans in screen format. On 16-colour screens the planes are handled one
 * after another, and AllPlanes must follow, because the selected plane is chip state that later
 * accesses share.
 */
#include "display/draw_pixel.h"

#include <algorithm>

#include "display/adapters.h"
#include "display/draw_screen.h"
#include "display/draw_state.h"
#include "display/render_dither.h"
#include "display/vga_registers.h"
#include "machine/machine.h"

namespace display {

namespace {

bool Planar() { return Screen.screenBits <= 4; }

bool Clipped(int x, int y) {
  if (!OnScreen(x, y)) return true;
  return Drawing.view.clip && !InViewport(x, y);
}

// Reads the byte first to keep its seven neighbouring pixels. Bit 7 is the leftmost pixel, so x =
// 10 uses mask 20h. On 16-colour screens the caller must have selected the plane.
void SetPlaneBit(int x, int y, bool on) {
  const uint32_t offset = PlanarOffset(x, y);
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
  const uint8_t old = ScreenReadByte(offset);
  ScreenWriteByte(offset, static_cast<uint8_t>(on ? (old | mask) : (old & ~mask)));
}

void WritePacked(int x, int y, const uint8_t* bytes) {
  // ScreenWrite splits a 24-bit pixel that straddles a bank boundary.
  ScreenWrite(PackedOffset(x, y), bytes, BytesPerPixel());
}

void WriteWord(int x, int y, uint16_t w) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
  WritePacked(x, y, bytes);
}

// Clips a span to the viewport (when clipping) and the screen; false when
// nothing is left.
bool ClipSpan(int& x1, int& x2, int y) {
  if (x1 > x2) std::swap(x1, x2);
  int left = 0, right = Graphics.maxX, top = 0, bottom = Graphics.maxY;
  // With clipping on, the viewport's edges replace those of the screen, so the viewport itself
  // must lie on the screen.
  if (Drawing.view.clip) {
    left = Drawing.view.x1, right = Drawing.view.x2;
    top = Drawing.view.y1, bottom = Drawing.view.y2;
  }
  if (y < top || y > bottom) return false;
  x1 = std::max(x1, left);
  x2 = std::min(x2, right);
  return x1 <= x2;
}

}  // namespace

bool OnScreen(int x, int y) { return x >= 0 && y >= 0 && x <= Graphics.maxX && y <= Graphics.maxY; }

// Opens all four planes for writing and sets reading to plane 0. Without it, writes after a plane
// loop would reach just the last plane selected.
void AllPlanes() {
  machine::Machine& pc = machine::Pc();
  pc.Out(vga::kSequencerIndex, vga::kSeqMapMask);
  pc.Out(vga::kSequencerData, 0x0F);
  pc.Out(vga::kGraphicsIndex, vga::kGcReadMapSelect);
  pc.Out(vga::kGraphicsData, 0x00);
}

void WritePixelIndex(int x, int y, uint16_t index) {
  switch (Screen.screenBits) {
    case 1:
      SetPlaneBit(x, y, index & 1);
      return;
    case 4:
      // The fast path is not given the index, so the colour must already have been set up; the
      // index passed here has no effect.
      if (FastPlanarActive()) {
        PlanarSetPixel(x, y);
        return;
      }
      // Each plane takes one bit of the index: 5 sets the pixel in planes 0 and 2 and clears it in
      // 1 and 3.
      for (int p = 0; p < 4; ++p) {
        SelectPlane(p);
        SetPlaneBit(x, y, (index >> p) & 1);
      }
      AllPlanes();
      return;
    case 8:
      ScreenWriteByte(PackedOffset(x, y), static_cast<uint8_t>(index));
      return;
    default:
      // Deep screens have no indices: the index's colour stands in.
      WritePixelRgb(x, y, PaletteInEffect()[index & 0xFF]);
  }
}

// Takes the position along with the colour because the dithering depends on it. The 16-colour case
// goes back to WritePixelIndex, which calls this function only for deep screens, so the two cannot
// call each other endlessly.
void WritePixelRgb(int x, int y, RgbColour c) {
  switch (Screen.screenBits) {
    case 1:
      SetPlaneBit(x, y, DitherBlackWhite(c.r, c.g, c.b, x, y));
      return;
    case 4:
      WritePixelIndex(x, y, DitherEightColours(c.r, c.g, c.b, x, y));
      return;
    case 8:
      ScreenWriteByte(PackedOffset(x, y), DitherCube332(c.r, c.g, c.b, x, y));
      return;
    case 15:
      WriteWord(x, y, DitherPack15(c.r, c.g, c.b, x, y));
      return;
    case 16:
      WriteWord(x, y, DitherPack16(c.r, c.g, c.b, x, y));
      return;
    default: {
      const uint8_t bytes[3] = {CurrentMode.blueFirst ? c.b : c.r, c.g,
                                CurrentMode.blueFirst ? c.r : c.b};
      WritePacked(x, y, bytes);
    }
  }
}

uint16_t ReadPixelIndex(int x, int y) {
  switch (Screen.screenBits) {
    case 1:
      return (ScreenReadByte(PlanarOffset(x, y)) >> (7 - (x & 7))) & 1;
    case 4: {
      uint16_t index = 0;
      // Runs from plane 3 down, so that plane 3 ends up as the highest bit of the index.
      for (int p = 3; p >= 0; --p) {
        SelectPlane(p);
        index = static_cast<uint16_t>(index << 1 |
                                      ((ScreenReadByte(PlanarOffset(x, y)) >> (7 - (x & 7))) & 1));
      }
      AllPlanes();
      return index;
    }
    case 8:
      return ScreenReadByte(PackedOffset(x, y));
    default: {
      // Deep screens hold colours, not indices: the cube index stands in.
      const RgbColour c = ReadPixelRgb(x, y);
      return DitherCube332(c.r, c.g, c.b, x, y);
    }
  }
}

RgbColour ReadPixelRgb(int x, int y) {
  // The palette gives the colour here; only deeper screens store it in the pixel.
  if (Screen.screenBits <= 8) return Screen.shadowPalette[ReadPixelIndex(x, y) & 0xFF];
  uint8_t bytes[3] = {};
  ScreenRead(PackedOffset(x, y), bytes, BytesPerPixel());
  if (Screen.screenBits == 24) {
    if (CurrentMode.blueFirst) return {bytes[2], bytes[1], bytes[0]};
    return {bytes[0], bytes[1], bytes[2]};
  }
  // The low byte comes first. Each channel is moved to the top of its byte and the low three bits
  // stay 0, so white reads back as 248, 248, 248. At 16 bits the sixth green bit is dropped.
  const unsigned w = bytes[0] | bytes[1] << 8;
  if (Screen.screenBits == 15) {
    return {static_cast<uint8_t>((w >> 7) & 0xF8), static_cast<uint8_t>((w >> 2) & 0xF8),
            static_cast<uint8_t>((w << 3) & 0xFF)};
  }
  return {static_cast<uint8_t>((w >> 8) & 0xF8), static_cast<uint8_t>((w >> 3) & 0xF8),
          static_cast<uint8_t>((w << 3) & 0xFF)};
}

// Images with more than 8 bits have no screen index, so the index is turned into a colour through
// the conversion palette.
void PutPixel(int x, int y, uint16_t index) {
  if (Clipped(x, y)) return;
  if (Screen.imageBits <= 8) {
    WritePixelIndex(x, y, index);
  } else {
    WritePixelRgb(x, y, Screen.conversionPalette[index & 0xFF]);
  }
}

void PutPixelRgb(int x, int y, RgbColour rgb) {
  if (Clipped(x, y)) return;
  if (Screen.imageBits <= 8) {
    WritePixelIndex(x, y, NearestIndex(rgb));
  } else {
    WritePixelRgb(x, y, rgb);
  }
}

uint16_t GetPixel(int x, int y) {
  if (Clipped(x, y)) return 0;
  // A deep image is dithered on such a screen, so the dots carry no usable index.
  if (Screen.imageBits > 8 && Screen.screenBits < 8) return 0;
  return ReadPixelIndex(x, y);
}

RgbColour GetPixelRgb(int x, int y) {
  if (Clipped(x, y)) return {};
  if (Screen.imageBits <= 8) return Screen.shadowPalette[ReadPixelIndex(x, y) & 0xFF];
  return ReadPixelRgb(x, y);
}

// Checks the screen's edges but not the viewport, even when clipping is on.
void Plot(int x, int y) {
  if (!OnScreen(x, y)) return;
  if (Screen.screenBits == 1 || Screen.screenBits > 8) {
    WritePixelRgb(x, y, Drawing.colourRgb);
  } else {
    WritePixelIndex(x, y, Drawing.colourIndex);
  }
}

void HLine(int x1, int x2, int y) {
  if (!ClipSpan(x1, x2, y)) return;
  const int count = x2 - x1 + 1;
  if (DrawsByFillRows()) {
    PrepareFillRows();
    const uint8_t* row = Graphics.fillRows[y & 3];
    if (!row || !Drawing.fillRowsValid) return;
    switch (Screen.screenBits) {
      case 1:
        WritePlaneBits(y, x1, x2, row, x1);
        return;
      case 4: {
        // A fill row holds the four planes one behind the other, each as long as a screen line.
        const int planeStride = CurrentMode.bytesPerLine;
        for (int p = 0; p < 4; ++p) {
          SelectPlane(p);
          WritePlaneBits(y, x1, x2, row + p * planeStride, x1);
        }
        AllPlanes();
        return;
      }
      default: {
        const int bpp = BytesPerPixel();
        // Fill rows start at screen column 0, so the source is offset by x1 as well. This keeps
        // the pattern aligned between spans that start at different columns.
        ScreenWrite(PackedOffset(x1, y), row + x1 * bpp, count * bpp);
        return;
      }
    }
  }
  const uint16_t index = Drawing.colourIndex;
  switch (Screen.screenBits) {
    case 1:
      FillPlaneBits(y, x1, x2, index & 1);
      return;
    case 4:
      for (int p = 0; p < 4; ++p) {
        SelectPlane(p);
        FillPlaneBits(y, x1, x2, (index >> p) & 1);
      }
      AllPlanes();
      return;
    default:
      // Writes one byte for each pixel, so deeper screens have to take the fill-row path above.
      ScreenFill(PackedOffset(x1, y), static_cast<uint8_t>(index), count);
  }
}

// Packed bits start with x1 in bit 7 of the first byte, wherever x1 lies on the screen. Nine
// pixels take 2 bytes on a 1-bit screen and 8 on a 16-colour one; a reversed span takes 0.
int32_t RowBytes(int x1, int x2) {
  if (x2 < x1) return 0;
  if (Screen.screenBits == 1) return (x2 - x1 + 8) / 8;
  if (Screen.screenBits == 4) return 4 * ((x2 - x1 + 8) / 8);
  return (x2 - x1 + 1) * BytesPerPixel();
}

// Clips to the screen but not to the viewport.
void PutRow(int x1, int x2, int y, const uint8_t* buffer) {
  if (y < 0 || y > Graphics.maxY || x2 < x1) return;
  // Pixels off the screen are skipped; the buffer still starts with x1.
  const int first = std::max(x1, 0), last = std::min<int>(x2, Graphics.maxX);
  if (first > last) return;
  if (Planar()) {
    // The plane size follows from the unclipped width, since that is how the buffer is laid out.
    // For x1 = -3 and x2 = 12 it is 2 bytes, and drawing starts at bit 3 of each plane.
    const int planeBytes = (x2 - x1 + 8) / 8;
    const int planes = Screen.screenBits == 4 ? 4 : 1;
    for (int p = 0; p < planes; ++p) {
      if (planes == 4) SelectPlane(p);
      WritePlaneBits(y, first, last, buffer + p * planeBytes, first - x1);
    }
    if (planes == 4) AllPlanes();
    return;
  }
  const int bpp = BytesPerPixel();
  ScreenWrite(PackedOffset(first, y), buffer + (first - x1) * bpp, (last - first + 1) * bpp);
}

// The buffer must hold RowBytes(x1, x2) bytes and gets the layout PutRow expects.
void GetRow(int x1, int x2, int y, uint8_t* buffer) {
  if (x2 < x1) return;
  // Pixels off the screen so read as 0, and the loop below can set single bits with OR.
  std::fill(buffer, buffer + RowBytes(x1, x2), 0);
  if (y < 0 || y > Graphics.maxY || x1 < 0 || x2 > Graphics.maxX) {
    // Rows that leave the screen read as far as the screen goes.
    const int first = std::max(x1, 0), last = std::min<int>(x2, Graphics.maxX);
    if (y < 0 || y > Graphics.maxY || first > last) return;
    if (!Planar()) {
      const int bpp = BytesPerPixel();
      ScreenRead(PackedOffset(first, y), buffer + (first - x1) * bpp, (last - first + 1) * bpp);
      return;
    }
    // ReadPlaneBits is given no starting bit for the buffer, so a cut planar row is assembled
    // pixel by pixel, with each index spread over the planes again.
    for (int x = first; x <= last; ++x) {
      const uint16_t v = ReadPixelIndex(x, y);
      const int i = x - x1, planeBytes = (x2 - x1 + 8) / 8;
      const int planes = Screen.screenBits == 4 ? 4 : 1;
      for (int p = 0; p < planes; ++p) {
        if ((v >> p) & 1) buffer[p * planeBytes + i / 8] |= static_cast<uint8_t>(0x80 >> (i & 7));
      }
    }
    return;
  }
  if (Planar()) {
    const int planeBytes = (x2 - x1 + 8) / 8;
    const int planes = Screen.screenBits == 4 ? 4 : 1;
    for (int p = 0; p < planes; ++p) {
      if (planes == 4) SelectPlane(p);
      ReadPlaneBits(y, x1, x2, buffer + p * planeBytes);
    }
    if (planes == 4) AllPlanes();
    return;
  }
  ScreenRead(PackedOffset(x1, y), buffer, RowBytes(x1, x2));
}

}  // namespace display
