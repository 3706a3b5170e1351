// The VGA ports and register indexes the program writes, by name: the
// standard register file and the extension ports of the chips it drives.
#pragma once

#include <cstdint>

namespace display::vga {

// Standard ports.
inline constexpr uint16_t kMiscOutputWrite = 0x3C2;
inline constexpr uint16_t kSequencerIndex = 0x3C4;
inline constexpr uint16_t kSequencerData = 0x3C5;
inline constexpr uint16_t kDacWriteIndex = 0x3C8;
inline constexpr uint16_t kDacData = 0x3C9;
inline constexpr uint16_t kMiscOutputRead = 0x3CC;
inline constexpr uint16_t kGraphicsIndex = 0x3CE;
inline constexpr uint16_t kGraphicsData = 0x3CF;
inline constexpr uint16_t kCrtcIndexColour = 0x3D4;
inline constexpr uint16_t kCrtcDataColour = 0x3D5;
inline constexpr uint16_t kInputStatusColour = 0x3DA;
// The mode control register of the CGA and MDA compatible emulations.
inline constexpr uint16_t kModeControlMono = 0x3B8;
inline constexpr uint16_t kModeControlColour = 0x3D8;

// Sequencer registers.
inline constexpr uint8_t kSeqMapMask = 0x02;
// Graphics controller registers.
inline constexpr uint8_t kGcSetReset = 0x00;
inline constexpr uint8_t kGcEnableSetReset = 0x01;
inline constexpr uint8_t kGcReadMapSelect = 0x04;
inline constexpr uint8_t kGcBitMask = 0x08;
// CRTC registers.
inline constexpr uint8_t kCrtcOffset = 0x13;
// Misc output bit 0: the CRTC sits at 3D4h (colour) rather than 3B4h.
inline constexpr uint8_t kMiscColourIo = 0x01;

// Chip extensions.
inline constexpr uint16_t kHerculesCompatibility = 0x3BF;  // Tseng key register
inline constexpr uint16_t kW32ExtendedSegment = 0x3CB;
inline constexpr uint16_t kTsengSegmentSelect = 0x3CD;
inline constexpr uint16_t kOakData = 0x3DF;
inline constexpr uint16_t kAtiIndex = 0x1CE;
inline constexpr uint8_t kTridentVersion = 0x0B;        // sequencer register
inline constexpr uint8_t kVideoSevenExtensions = 0x06;  // sequencer register
inline constexpr uint8_t kVideoSevenUnlock = 0xEA;
inline constexpr uint8_t kVideoSevenLock = 0xAE;
inline constexpr uint8_t kTsengCrtcOverflow = 0x3F;  // CRTC register, bit 7: offset bit 8

// The word OutW sends to an index/data pair: the value high, the index low.
constexpr uint16_t IndexedWord(uint8_t index, uint8_t value) {
  return static_cast<uint16_t>((value << 8) | index);
}

}  // namespace display::vga
