/*
 * Allocates the tables and buffers CurrentMode needs, sets the mode, then loads the palettes and
 * resets the drawing state. Leaving frees those buffers and asks for text mode. Memory is taken
 * before the mode set, so a shortage is met while the text screen is still up. Results go into the
 * shared Graphics and Screen; Screen.graphicsOn also decides whether the exit routine may be
 * removed.
 */
#include "display/graphics.h"

#include <string>

#include "display/adapters.h"
#include "display/bank_switch.h"
#include "display/draw_state.h"
#include "display/mode_set.h"
#include "display/palette.h"
#include "display/render_convert.h"
#include "display/screen_state.h"
#include "display/vga_registers.h"
#include "machine/cp437.h"
#include "machine/machine.h"
#include "store/image_desc.h"
#include "store/services.h"
#include "store/text_screen.h"

namespace display {

GraphicsSetup Graphics;

namespace {

using machine::Pc;

// Zero means that no exit routine is registered.
machine::ExitChain::Id exitRoutine = 0;

template <class T>
bool Allocate(T*& block, uint32_t bytes) {
  void* p = nullptr;
  if (!store::TryGetMem(p, bytes)) return false;
  block = static_cast<T*>(p);
  return true;
}

// Accepts null and leaves null behind, so releasing the same buffer twice does nothing the second
// time.
template <class T>
void Release(T*& block) {
  if (block) store::FreeMem(block);
  block = nullptr;
}

void ReleaseAll() {
  Release(Graphics.pixelExpansion);
  Release(Graphics.chunkyToPlanar);
  Release(Graphics.rowBuffer);
  for (auto& row : Graphics.fillRows) Release(row);
}

// The chunky-to-planar table: in entry b of sub-table k, byte p holds bit p
// of b's high nibble at bit 7 - 2k and bit p of its low nibble at 6 - 2k.
void BuildChunkyToPlanar(uint8_t* table) {
  for (int k = 0; k < 4; ++k) {
    for (int b = 0; b < 256; ++b) {
      // Four bytes hold eight 4-bit pixels. ORing their entries, one from each sub-table, gives
      // one byte per plane. For k = 1 and b = 12h the entry is 20h, 10h, 0, 0.
      uint8_t* entry = table + (k * 256 + b) * 4;
      for (int p = 0; p < 4; ++p) {
        int high = (b >> (4 + p)) & 1;
        int low = (b >> p) & 1;
        entry[p] = static_cast<uint8_t>((high << (7 - 2 * k)) | (low << (6 - 2 * k)));
      }
    }
  }
}

// Zero stands for an unknown kind of memory, on which EnterGraphics ends the program.
uint16_t SegmentOf(MemoryKind kind) {
  switch (kind) {
    case MemoryKind::kA000:
      return 0xA000;
    case MemoryKind::kB000:
      return 0xB000;
    case MemoryKind::kB800:
      return 0xB800;
    default:
      return 0;
  }
}

// DPMI function 0002h turns a real-mode segment into a selector. It answers the same selector for
// a segment asked again, so entering graphics repeatedly uses up no descriptors.
uint16_t SelectorFor(uint16_t segment) {
  machine::Registers r;
  r.ax = 0x0002;
  r.bx = segment;
  Pc().Intr(0x31, r);
  return r.ax;
}

void AnnounceMode(const VideoMode& m) {
  std::string line = std::string("Graphikmodus ") + std::to_string(m.modeNumber) + " (" +
                     std::to_string(m.width) + "x" + std::to_string(m.height) + "x" +
                     std::to_string(1ull << m.Depth()) + ") wird gesetzt...";
  store::WriteLn(line);
  store::WriteLn("Wenn Sie jetzt Text sehen, beherrscht"_cp437);
  store::WriteLn("Ihre Grafikkarte diesen Modus nicht!"_cp437);
}

// Overwrites the first 2, 16 or 256 entries. Screens of other depths leave the shadow palette
// alone here.
void FillDitherPalette(uint8_t screenBits) {
  Palette256& shadow = Screen.shadowPalette;
  if (screenBits == 1) {
    shadow[0] = {0, 0, 0};
    shadow[1] = {255, 255, 255};
  } else if (screenBits == 4) {
    const auto& colours = DitherColours16();
    std::copy(colours.begin(), colours.end(), shadow.begin());
  } else if (screenBits == 8) {
    shadow = ColourCube332();
  }
}

// The exit routine: the program ends in text mode even while a slide show
// holds graphics on.
void LeaveGraphicsAtExit() {
  // Cleared first so that Leave does not try to remove the routine that is just running.
  exitRoutine = 0;
  LeaveGraphicsForGood();
}

}  // namespace

void SelectPlane(uint8_t plane) {
  // The map mask takes a bit and the read map a number: plane 2 gives 4 in the first and 2 in the
  // second.
  Pc().OutW(vga::kSequencerIndex,
            vga::IndexedWord(vga::kSeqMapMask, static_cast<uint8_t>(1u << (plane & 3))));
  Pc().OutW(vga::kGraphicsIndex,
            vga::IndexedWord(vga::kGcReadMapSelect, static_cast<uint8_t>(plane & 3)));
}

bool EnterGraphics(uint16_t imageBits) {
  const VideoMode mode = CurrentMode;
  Graphics.lineThickness = 1;
  Screen.screenBits = static_cast<uint8_t>(mode.Depth());
  Screen.imageBits = static_cast<uint8_t>(imageBits == 2 ? 4 : imageBits);
  Graphics.planeSelect = nullptr;
  const uint8_t screenBits = Screen.screenBits;
  const uint8_t bits = Screen.imageBits;

  if (screenBits >= 8 && bits < 8) {
    if (!Allocate(Graphics.pixelExpansion, 2048)) return false;
    BuildExpansionTable(bits, Graphics.pixelExpansion);
  }

  uint16_t segment = SegmentOf(mode.memoryKind);
  if (segment == 0) {
    store::WriteLn("Unbekanntes Videosegment."_cp437);
    Pc().Terminate(1);
  }
  Screen.screenSelector = SelectorFor(segment);
  Screen.colourMask = screenBits < 8 ? static_cast<uint16_t>((1u << screenBits) - 1) : 255;

  Graphics.packing = PixelPacking::kNone;
  if (screenBits == 1) {
    Graphics.planeSelect = SelectPlane;
  } else if (screenBits == 4) {
    Graphics.planeSelect = SelectPlane;
    // The table is 4 x 256 entries of 4 bytes. At 80 bytes per line the row buffer takes 4 x 80 +
    // 20 = 340 bytes.
    if (!Allocate(Graphics.chunkyToPlanar, 4096) ||
        !Allocate(Graphics.rowBuffer, 4u * mode.bytesPerLine + 20)) {
      ReleaseAll();
      return false;
    }
    BuildChunkyToPlanar(Graphics.chunkyToPlanar);
  } else if (screenBits == 15) {
    Graphics.packing = PixelPacking::k555;
  } else if (screenBits == 16) {
    Graphics.packing = PixelPacking::k565;
  }

  // At 640x480 in 16 colours this is 80 x 4 = 320 bytes for each of the four rows.
  Graphics.fillRowBytes = static_cast<uint32_t>(mode.bytesPerLine) * mode.planes;
  for (auto& row : Graphics.fillRows) {
    if (!Allocate(row, Graphics.fillRowBytes)) {
      ReleaseAll();
      return false;
    }
  }

  // Written while text mode is still on, so the notice stays readable if the card does not switch.
  AnnounceMode(mode);
  if (!CallSetMode(mode)) {
    store::LastErrorText = "Videomodus konnte nicht gesetzt werden"_cp437.Str();
    ReleaseAll();
    return false;
  }

  // An 8-bit image on a 4-bit screen is reduced; a 4-bit image on an 8-bit screen is not.
  Screen.reducedDisplay = screenBits < bits;
  if (Screen.reducedDisplay) FillDitherPalette(screenBits);
  Screen.conversionPalette = ColourCube332();

  Graphics.aspectX = mode.aspectX;
  Graphics.aspectY = mode.aspectY;
  Graphics.maxX = static_cast<uint16_t>(mode.width - 1);
  Graphics.maxY = static_cast<uint16_t>(mode.height - 1);
  Graphics.fastPlanarWrites = CurrentAdapter.def.registerLevel >= 2 && screenBits == 4;
  store::PaletteLast = bits <= 8 ? static_cast<uint16_t>((1u << bits) - 1) : 255;

  // With equal depths the palette now in the DAC is taken over. A direct-colour screen gets the
  // colour cube as its shadow, and otherwise the shadow is sent to the card.
  if (bits == screenBits && screenBits <= 8) {
    ReadDacPalette(Screen.shadowPalette.data());
  } else if (screenBits > 8) {
    Screen.shadowPalette = Screen.conversionPalette;
  } else {
    SetAllPalette(Screen.shadowPalette.data());
  }
  SetBank(0);
  Screen.currentBank = kNoBank;
  // During a slide show the routine may still be registered from the image before; it is not
  // pushed twice.
  if (exitRoutine == 0) exitRoutine = Pc().Exits().Push(LeaveGraphicsAtExit);
  if (screenBits == 1) SelectPlane(0);
  if (screenBits == 1 || screenBits == 4) SetEgaIdentity();
  // Comes last because it prepares the fill rows, which needs the buffers and the palette set up
  // above.
  ResetDrawingState();
  return true;
}

namespace {

// The buffers go even when a slide show keeps the mode on screen, since the next EnterGraphics
// allocates its own.
void Leave(bool forGood) {
  Release(Graphics.pixelExpansion);
  Release(Graphics.chunkyToPlanar);
  Release(Graphics.rowBuffer);
  if (forGood) {
    ForceRestoreText();
  } else {
    CallRestoreText();
  }
  for (auto& row : Graphics.fillRows) Release(row);
  // A slide show holds graphics on between images: the exit routine stays
  // until text mode is really back.
  if (exitRoutine != 0 && !Screen.graphicsOn) {
    Pc().Exits().Remove(exitRoutine);
    exitRoutine = 0;
  }
}

}  // namespace

void LeaveGraphics() { Leave(false); }
void LeaveGraphicsForGood() { Leave(true); }

}  // namespace display
