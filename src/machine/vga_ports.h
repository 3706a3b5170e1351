// The VGA's I/O ports.
#pragma once

#include <cstdint>

namespace machine::vga_port {

constexpr uint16_t kAttribute = 0x3C0;      // index/data by the flip-flop; read: index
constexpr uint16_t kAttributeRead = 0x3C1;  // read: data
constexpr uint16_t kMiscWrite = 0x3C2;      // write: misc output; read: input status 0
constexpr uint16_t kSubsystemEnable = 0x3C3;
constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint16_t kPixelMask = 0x3C6;
constexpr uint16_t kDacReadIndex = 0x3C7;  // read: DAC state
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kFeatureRead = 0x3CA;
constexpr uint16_t kMiscRead = 0x3CC;
constexpr uint16_t kGraphicsIndex = 0x3CE;
constexpr uint16_t kGraphicsData = 0x3CF;
constexpr uint16_t kCrtcIndexMono = 0x3B4;
constexpr uint16_t kCrtcDataMono = 0x3B5;
constexpr uint16_t kStatus1Mono = 0x3BA;  // write: feature control
constexpr uint16_t kCrtcIndexColour = 0x3D4;
constexpr uint16_t kCrtcDataColour = 0x3D5;
constexpr uint16_t kStatus1Colour = 0x3DA;
// Input status 1 and the CRTC data port, from the CRTC's index port.
constexpr uint16_t kStatus1FromCrtc = 6;

}  // namespace machine::vga_port
