// Screen memory as the drawing routines reach it: a 32-bit offset whose
// high 16 bits are the bank shown in the 64 KB window at A000h, spans that
// are split at bank boundaries, the plane selection of 16-colour screens and
// the set/reset writes the graphics controller offers for them.
#pragma once

#include <cstdint>

namespace display {

// Makes the bank of offset visible (calls SetBank only when it changes) and
// returns the address in the window.
uint16_t ScreenWindowAddress(uint32_t offset);

// Banked block transfers; a span that crosses a 64 KB boundary is split
// there with one bank switch in between.
void ScreenWrite(uint32_t offset, const uint8_t* data, uint32_t count);
void ScreenFill(uint32_t offset, uint8_t value, uint32_t count);
void ScreenRead(uint32_t offset, uint8_t* out, uint32_t count);
uint8_t ScreenReadByte(uint32_t offset);
// Where a span of count bytes that lies in one bank can be written in place
// (its bank made visible), so that a row is converted straight into screen
// memory; null when it crosses a bank or the adapter's mode does not store
// bytes unchanged. Writing through it is a ScreenWrite of those bytes.
uint8_t* ScreenWriteSpan(uint32_t offset, uint32_t count);
// The bytes of one bank: the 64 KB window at A000h.
inline constexpr uint32_t kScreenWindowBytes = 0x10000;
// The writable span of the whole 64 KB bank that holds offset, as
// ScreenWriteSpan gives it, and the screen offset it starts at; rows that
// lie in that bank are written through it without a look-up each.
uint8_t* ScreenWriteBankSpan(uint32_t offset, uint32_t& bankStart);
void ScreenWriteByte(uint32_t offset, uint8_t value);

// Offset of pixel (x, y) in a packed mode, and of its byte in a planar mode.
uint32_t PackedOffset(int x, int y);
uint32_t PlanarOffset(int x, int y);
int BytesPerPixel();

// Writes pixels x1..x2 of one plane row (the plane SelectPlane chose) from bits, which start at bit
// firstBit of its first byte (most significant first); the screen bits
// outside x1..x2 stay. Reads likewise, so that out starts with pixel x1.
void WritePlaneBits(int y, int x1, int x2, const uint8_t* bits, int firstBit);
void ReadPlaneBits(int y, int x1, int x2, uint8_t* out);
// Sets (on) or clears pixels x1..x2 of one plane row.
void FillPlaneBits(int y, int x1, int x2, bool on);

// Set/reset drawing on 16-colour screens: while active, PlanarSetPixel
// writes one pixel of the colour with a single read-modify-write.
void BeginFastPlanar(uint8_t colour);
void PlanarSetPixel(int x, int y);
void EndFastPlanar();
bool FastPlanarActive();

}  // namespace display
