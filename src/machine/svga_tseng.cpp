/*
 * Maps the 64 KB window of two chips from the segment select port, whose value Decode splits into
 * a read and a write bank. Each mode set resets that port's register and remaps. The ET4000 also
 * tracks a two-register key that guards its extended CRTC registers, and a line offset from which
 * DisplayPitch works out the bytes per displayed line. Boards derived from it supply their own
 * modes and memory size and can add bank bits by overriding HighBankBits.
 */
#include "machine/svga_tseng.h"

namespace machine {
namespace {

constexpr uint16_t kSegmentSelect = 0x3CD;
constexpr uint16_t kHerculesCompat = 0x3BF;
constexpr uint16_t kModeControlColour = 0x3D8;
constexpr uint16_t kModeControlMono = 0x3B8;
constexpr uint8_t kCrtcOffset = 0x13;
constexpr uint8_t kCrtcFirstExtended = 0x33;
constexpr uint8_t kCrtcOverflowHigh = 0x3F;
constexpr uint32_t k64K = 0x10000;

using F = PixelFormat;

}  // namespace

// The last number is bytes per line, counted in one plane for planar modes: 800 / 8 = 100, against
// 800 for the packed mode of that width.
std::vector<ChipMode> Et4000Modes() {
  return {
      {0x29, 800, 600, F::kPlanar4, 100},   {0x37, 1024, 768, F::kPlanar4, 128},
      {0x3D, 1280, 1024, F::kPlanar4, 160}, {0x2D, 640, 350, F::kLinear8, 640},
      {0x2F, 640, 400, F::kLinear8, 640},   {0x2E, 640, 480, F::kLinear8, 640},
      {0x30, 800, 600, F::kLinear8, 800},   {0x38, 1024, 768, F::kLinear8, 1024},
  };
}

// ET3000: bits 2-0 write segment, bits 5-3 read segment, bits 7-6 the
// segment size (01b = 64 KB). 512 KB of memory.
TsengEt3000::TsengEt3000(Machine& machine)
    : SvgaChip(machine, 512 * 1024,
               {
                   {0x29, 800, 600, F::kPlanar4, 100},
                   {0x36, 960, 720, F::kPlanar4, 120},
                   {0x37, 1024, 768, F::kPlanar4, 128},
                   {0x2D, 640, 350, F::kLinear8, 640},
                   {0x2E, 640, 480, F::kLinear8, 640},
                   {0x30, 800, 600, F::kLinear8, 800},
               }) {}

bool TsengEt3000::ExtOut(uint16_t port, uint8_t value) {
  if (port != kSegmentSelect) return false;
  segmentSelect_ = value;
  Decode();
  return true;
}

std::optional<uint8_t> TsengEt3000::ExtIn(uint16_t port) {
  if (port == kSegmentSelect) return segmentSelect_;
  return std::nullopt;
}

void TsengEt3000::OnModeSet() {
  // Both segments are 0, with the size bits at 01b.
  segmentSelect_ = 0x40;
  Decode();
}

void TsengEt3000::Decode() {
  uint32_t write = segmentSelect_ & 7u;
  // 4Ah is 01 001 010b: read segment 1, write segment 2. The size bits are stored but not used
  // here, as the step is fixed at 64 KB.
  uint32_t read = (segmentSelect_ >> 3) & 7u;
  SetBanks(read * k64K, write * k64K);
}

// ET4000: bits 3-0 write bank, bits 7-4 read bank, 64 KB each. 1 MB.
TsengEt4000::TsengEt4000(Machine& machine) : TsengEt4000(machine, 1024 * 1024, Et4000Modes()) {}

TsengEt4000::TsengEt4000(Machine& machine, uint32_t videoMemoryBytes, std::vector<ChipMode> modes)
    : SvgaChip(machine, videoMemoryBytes, std::move(modes)) {}

bool TsengEt4000::ExtOut(uint16_t port, uint8_t value) {
  switch (port) {
    case kSegmentSelect:
      segmentSelect_ = value;
      Decode();
      return true;
    case kHerculesCompat:
      herculesCompat_ = value;
      return true;
    case kModeControlColour:
    case kModeControlMono:
      // The colour and mono ports share one field, so either can open the key. KeyOpen compares
      // the stored values, so the order of the two writes doesn't matter, and a different value in
      // either closes it.
      modeControl_ = value;
      return true;
    case 0x3D5:
    case 0x3B5:
      if (CrtcIndex() == kCrtcOffset) {
        crtcOffset_ = value;
        return false;  // the VGA keeps its copy too
      }
      // Returns true even with the key closed, so a locked write is dropped here instead of being
      // passed on.
      if (CrtcIndex() >= kCrtcFirstExtended && CrtcIndex() <= kCrtcOverflowHigh) {
        // Extended CRTC registers take writes only with the key open.
        if (KeyOpen() && CrtcIndex() == kCrtcOverflowHigh) crtcOverflowHigh_ = value;
        return true;
      }
      return false;
    default:
      return false;
  }
}

std::optional<uint8_t> TsengEt4000::ExtIn(uint16_t port) {
  switch (port) {
    case kSegmentSelect:
      return segmentSelect_;
    case 0x3D5:
    case 0x3B5:
      // Reading needs no key.
      if (CrtcIndex() == kCrtcOverflowHigh) return crtcOverflowHigh_;
      if (CrtcIndex() == kCrtcOffset) return crtcOffset_;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

void TsengEt4000::OnModeSet() {
  segmentSelect_ = 0;
  // Clearing these two closes the key, so a program has to open it again after a mode set before
  // it can change 3Fh.
  herculesCompat_ = 0;
  modeControl_ = 0;
  // The BIOS programs the line offset of the mode, its ninth bit in 3Fh.
  uint32_t words = ExtendedMode() ? ExtendedMode()->pitch / 8u : 0;
  // ExtendedMode must already give the new mode here. A 2048-byte line is 256 units of 8 bytes,
  // which leaves 0 in 13h and sets bit 7 of 3Fh.
  crtcOffset_ = static_cast<uint8_t>(words & 0xFF);
  crtcOverflowHigh_ = static_cast<uint8_t>((words & 0x100) ? 0x80 : 0);
  Decode();
}

uint32_t TsengEt4000::DisplayPitch() const {
  const ChipMode* m = ExtendedMode();
  if (!m) return 0;
  if (m->format == PixelFormat::kPlanar4) return m->pitch;
  // Worked out from the registers rather than the table, so a program can widen lines after the
  // mode set: F0h gives 1920 bytes, and 0 with bit 7 of 3Fh set gives 2048.
  return (crtcOffset_ + ((crtcOverflowHigh_ & 0x80) ? 256u : 0u)) * 8u;
}

void TsengEt4000::Decode() {
  // The segment select fills bits 3-0 of each bank, so bits from an override have to start at bit
  // 4 to join without overlap.
  uint32_t write = (segmentSelect_ & 0x0Fu) | HighBankBits(false);
  uint32_t read = (segmentSelect_ >> 4) | HighBankBits(true);
  SetBanks(read * k64K, write * k64K);
}

}  // namespace machine
