/*
 * Moves bytes and bit rows between the drawing routines and a banked 64 KB screen window. Each
 * access first goes through ScreenWindowAddress, which switches the bank when the high word of the
 * offset differs from Screen.currentBank and hands back the low word. The plane-row routines build
 * on these accesses and work on whichever plane was selected before the call. Single planar pixels
 * instead go through the set/reset registers between BeginFastPlanar and EndFastPlanar, whose
 * shared state the bank switch also consults.
 */
#include "display/draw_screen.h"

#include <algorithm>

#include "display/adapters.h"
#include "display/bank_switch.h"
#include "display/screen_state.h"
#include "display/vga_registers.h"
#include "machine/machine.h"

namespace display {

namespace {

constexpr uint32_t kWindowBytes = kScreenWindowBytes;

using machine::Pc;
machine::Segment ScreenSegment() { return Pc().Selector(Screen.screenSelector); }

// Single pixels of one colour on planar screens through the set/reset
// registers, between BeginFastPlanar and EndFastPlanar.
struct FastPlanar {
  bool active = false;
  uint8_t savedMapMask = 0x0F;  // restored at the end
};
FastPlanar fastPlanar;

void WriteIndexed(uint16_t indexPort, uint8_t index, uint8_t value) {
  Pc().Out(indexPort, index);
  Pc().Out(static_cast<uint16_t>(indexPort + 1), value);
}

// Calls f(window address, position in the span, bytes) for each piece of a
// span that lies in one bank, with that bank made visible.
template <typename Piece>
void ForEachBankPiece(uint32_t offset, uint32_t count, Piece piece) {
  uint32_t done = 0;
  while (done < count) {
    const uint32_t at = offset + done;
    const uint16_t address = ScreenWindowAddress(at);
    // A piece ends at the window's end or the span's end, whichever is nearer: offset 0x1FFF0 with
    // count 0x30 gives 0x10 bytes at address 0xFFF0 of bank 1, then 0x20 bytes at address 0 of
    // bank 2.
    const uint32_t bytes = std::min(count - done, kWindowBytes - address);
    piece(address, done, bytes);
    done += bytes;
  }
}

// The byte of a bit stream that holds bits [bit, bit + 8), most significant
// first; bits before the stream's start read as 0.
inline uint8_t BitsAt(const uint8_t* bits, int bit, int lastByte) {
  const int byte = bit >> 3;  // arithmetic shift: floor for negative bits
  const int shift = bit & 7;
  // Bytes outside 0..lastByte count as 0 and are not read, so the caller's buffer needs no
  // padding. For bit = -3, byte is -1 and shift is 5, which yields bits[0] >> 3: three zeros, then
  // the first five bits.
  const unsigned high = (byte >= 0 && byte <= lastByte) ? bits[byte] : 0;
  const unsigned low = (byte + 1 >= 0 && byte + 1 <= lastByte) ? bits[byte + 1] : 0;
  return static_cast<uint8_t>(((high << 8 | low) << shift) >> 8);
}

constexpr int kChunkBytes = 512;

}  // namespace

uint16_t ScreenWindowAddress(uint32_t offset) {
  const uint16_t bank = static_cast<uint16_t>(offset >> 16);
  if (bank != Screen.currentBank) {
    SetBank(bank);
    // The switch may have used the graphics controller's index register.
    if (fastPlanar.active) Pc().Out(vga::kGraphicsIndex, vga::kGcBitMask);
  }
  return static_cast<uint16_t>(offset);
}

void ScreenWrite(uint32_t offset, const uint8_t* data, uint32_t count) {
  const machine::Segment screen = ScreenSegment();
  ForEachBankPiece(offset, count, [&](uint16_t address, uint32_t at, uint32_t bytes) {
    screen.WriteBlock(address, data + at, bytes);
  });
}

void ScreenFill(uint32_t offset, uint8_t value, uint32_t count) {
  const machine::Segment screen = ScreenSegment();
  ForEachBankPiece(offset, count, [&](uint16_t address, uint32_t, uint32_t bytes) {
    screen.Fill(address, value, bytes);
  });
}

void ScreenRead(uint32_t offset, uint8_t* out, uint32_t count) {
  const machine::Segment screen = ScreenSegment();
  ForEachBankPiece(offset, count, [&](uint16_t address, uint32_t at, uint32_t bytes) {
    screen.ReadBlock(address, out + at, bytes);
  });
}

uint8_t* ScreenWriteSpan(uint32_t offset, uint32_t count) {
  // The test comes before the bank switch, so a refused span leaves the visible bank alone. Offset
  // 0x1FFF0 takes 0x10 bytes, which end exactly on the boundary, but not 0x11.
  if (count == 0 || (offset & (kWindowBytes - 1)) + count > kWindowBytes) return nullptr;
  const uint16_t address = ScreenWindowAddress(offset);
  return ScreenSegment().VideoWriteSpan(address, count);
}

uint8_t* ScreenWriteBankSpan(uint32_t offset, uint32_t& bankStart) {
  // Set even when the result is null, so test the pointer and not bankStart.
  bankStart = offset & ~(kWindowBytes - 1);
  return ScreenWriteSpan(bankStart, kWindowBytes);
}

uint8_t ScreenReadByte(uint32_t offset) {
  const uint16_t address = ScreenWindowAddress(offset);
  return ScreenSegment().Read8(address);
}

void ScreenWriteByte(uint32_t offset, uint8_t value) {
  const uint16_t address = ScreenWindowAddress(offset);
  ScreenSegment().Write8(address, value);
}

int BytesPerPixel() {
  switch (Screen.screenBits) {
    case 15:
    case 16:
      return 2;
    case 24:
      return 3;
    default:
      // The planar depths land here too; their byte offsets come from PlanarOffset, not from this
      // size.
      return 1;
  }
}

uint32_t PackedOffset(int x, int y) {
  return static_cast<uint32_t>(y) * CurrentMode.bytesPerLine +
         static_cast<uint32_t>(x) * BytesPerPixel();
}

uint32_t PlanarOffset(int x, int y) {
  return static_cast<uint32_t>(y) * CurrentMode.bytesPerLine + static_cast<uint32_t>(x >> 3);
}

void WritePlaneBits(int y, int x1, int x2, const uint8_t* bits, int firstBit) {
  if (x2 < x1) return;
  // Last byte of bits that holds a wanted pixel; BitsAt stops there, so nothing beyond the source
  // row is read.
  const int lastSourceByte = (firstBit + (x2 - x1)) >> 3;
  const int firstByte = x1 >> 3, lastByte = x2 >> 3;
  // Ones mark the pixels to write. With x1 = 3 and x2 = 10, firstMask is 0x1F and lastMask is
  // 0xE0.
  const uint8_t firstMask = static_cast<uint8_t>(0xFF >> (x1 & 7));
  const uint8_t lastMask = static_cast<uint8_t>(0xFF << (7 - (x2 & 7)));
  const uint32_t rowOffset = static_cast<uint32_t>(y) * CurrentMode.bytesPerLine;
  uint8_t chunk[kChunkBytes];
  for (int start = firstByte; start <= lastByte; start += kChunkBytes) {
    const int end = std::min(lastByte, start + kChunkBytes - 1);
    for (int b = start; b <= end; ++b) {
      // Screen byte b begins at pixel 8 * b, which is bit firstBit + 8 * b - x1 of the source.
      // With x1 = 3 and firstBit = 0 the first byte asks for bit -3, and the zeros in front are
      // masked off below.
      chunk[b - start] = BitsAt(bits, firstBit + 8 * b - x1, lastSourceByte);
    }
    // Edge bytes keep the screen's bits outside x1..x2.
    for (int b : {start, end}) {
      uint8_t mask = 0xFF;
      if (b == firstByte) mask &= firstMask;
      if (b == lastByte) mask &= lastMask;
      // Chunk ends inside the row keep a full mask and cost no screen read. When start and end are
      // the same byte the second pass repeats the merge with the same result, because the screen
      // is written only after this loop.
      if (mask != 0xFF) {
        const uint8_t old = ScreenReadByte(rowOffset + b);
        chunk[b - start] = static_cast<uint8_t>((old & ~mask) | (chunk[b - start] & mask));
      }
    }
    ScreenWrite(rowOffset + start, chunk, end - start + 1);
  }
}

void ReadPlaneBits(int y, int x1, int x2, uint8_t* out) {
  if (x2 < x1) return;
  const int firstByte = x1 >> 3, lastByte = x2 >> 3;
  const int count = x2 - x1 + 1;
  const int outBytes = (count + 7) / 8;
  const uint32_t rowOffset = static_cast<uint32_t>(y) * CurrentMode.bytesPerLine;
  const int shift = x1 & 7;
  uint8_t chunk[kChunkBytes + 1];
  // Output byte i takes screen bits from x1 + 8i: bytes firstByte + i and the one after.
  for (int start = 0; start < outBytes; start += kChunkBytes) {
    const int n = std::min(outBytes - start, kChunkBytes);
    const int from = firstByte + start;
    const int upTo = std::min(lastByte, from + n);  // one extra byte for the shift
    ScreenRead(rowOffset + from, chunk, upTo - from + 1);
    for (int i = 0; i < n; ++i) {
      const unsigned high = chunk[i];
      // Past the last byte read there are only pixels beyond x2, so 0 can stand in for them.
      const unsigned low = (from + i + 1 <= upTo) ? chunk[i + 1] : 0;
      out[start + i] = static_cast<uint8_t>(((high << 8 | low) << shift) >> 8);
    }
  }
  // Clears the unused bits behind x2, so the output doesn't depend on neighbouring pixels: 11
  // pixels leave 3 bits in the last byte, mask 0xE0.
  if (count & 7) out[outBytes - 1] &= static_cast<uint8_t>(0xFF << (8 - (count & 7)));
}

void FillPlaneBits(int y, int x1, int x2, bool on) {
  if (x2 < x1) return;
  const int firstByte = x1 >> 3, lastByte = x2 >> 3;
  const uint32_t rowOffset = static_cast<uint32_t>(y) * CurrentMode.bytesPerLine;
  uint8_t firstMask = static_cast<uint8_t>(0xFF >> (x1 & 7));
  const uint8_t lastMask = static_cast<uint8_t>(0xFF << (7 - (x2 & 7)));
  auto edge = [&](int b, uint8_t mask) {
    const uint8_t old = ScreenReadByte(rowOffset + b);
    ScreenWriteByte(rowOffset + b, static_cast<uint8_t>(on ? (old | mask) : (old & ~mask)));
  };
  if (firstByte == lastByte) {
    // Both ends share one byte, so only the overlap of the masks may change: x1 = 2, x2 = 5 gives
    // 0x3F & 0xFC = 0x3C.
    edge(firstByte, static_cast<uint8_t>(firstMask & lastMask));
    return;
  }
  edge(firstByte, firstMask);
  if (lastByte - firstByte > 1) {
    ScreenFill(rowOffset + firstByte + 1, on ? 0xFF : 0x00, lastByte - firstByte - 1);
  }
  edge(lastByte, lastMask);
}

// Sets all four planes to take their data from the set/reset colour and leaves the graphics index
// on the bit mask register, so that each pixel needs only a data port write. Calls must not nest:
// a second one before EndFastPlanar would save 0x0F as the map mask to restore.
void BeginFastPlanar(uint8_t colour) {
  Pc().Out(vga::kSequencerIndex, vga::kSeqMapMask);
  fastPlanar.savedMapMask = Pc().In(vga::kSequencerData);
  Pc().Out(vga::kSequencerData, 0x0F);
  WriteIndexed(vga::kGraphicsIndex, vga::kGcSetReset, colour);
  WriteIndexed(vga::kGraphicsIndex, vga::kGcEnableSetReset, 0x0F);
  Pc().Out(vga::kGraphicsIndex, vga::kGcBitMask);
  fastPlanar.active = true;
}

void PlanarSetPixel(int x, int y) {
  // Has to come before the bit mask write, since a bank switch may move the graphics index and
  // ScreenWindowAddress then selects the bit mask again.
  const uint16_t address = ScreenWindowAddress(PlanarOffset(x, y));
  Pc().Out(vga::kGraphicsData, static_cast<uint8_t>(0x80 >> (x & 7)));
  const machine::Segment screen = ScreenSegment();
  // The bit mask lets one pixel through and the other seven come back from the latches, so without
  // this read they would be overwritten with stale latch contents. The value written is
  // irrelevant, as set/reset supplies the data for all planes.
  const uint8_t latched = screen.Read8(address);  // loads the latches
  screen.Write8(address, latched);
}

void EndFastPlanar() {
  // Without a matching BeginFastPlanar there is no saved map mask to put back, so nothing is
  // touched.
  if (!fastPlanar.active) return;
  const uint8_t mapMask = fastPlanar.savedMapMask;
  fastPlanar = FastPlanar{};
  // Ordinary byte writes need the full bit mask and set/reset disabled; otherwise they would still
  // change just the last pixel's bit, in the last colour.
  WriteIndexed(vga::kGraphicsIndex, vga::kGcBitMask, 0xFF);
  WriteIndexed(vga::kGraphicsIndex, vga::kGcEnableSetReset, 0x00);
  WriteIndexed(vga::kSequencerIndex, vga::kSeqMapMask, mapMask);
}

bool FastPlanarActive() { return fastPlanar.active; }

}  // namespace display
